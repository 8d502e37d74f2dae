// PLACEHOLDER: replaced by the scan module.
#include "scan/disk_scan.h"
void ScanDisk() {}
