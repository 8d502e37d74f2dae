// The scan of the drive that the drive loop has chosen, with /M floppies.
#pragma once

struct Run;

void ScanDisk(Run& run);
