// Clang's thread-safety attributes, so that the compiler checks which lock
// guards each field that threads share (-Wthread-safety) and which locks a
// function needs held or free. On other compilers they are nothing.
//
//   Mutex mutex_;
//   int count_ GUARDED_BY(mutex_);
//   void Bump() EXCLUDES(mutex_) { MutexLock lock(mutex_); ++count_; }
//   void BumpLocked() REQUIRES(mutex_) { ++count_; }
#pragma once

#if defined(__clang__)
#define VELMOR_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define VELMOR_THREAD_ATTRIBUTE(x)
#endif

// A type that is a lock (a "capability" to the analysis).
#define CAPABILITY(x) VELMOR_THREAD_ATTRIBUTE(capability(x))
// A type whose objects hold a lock for their lifetime (a scoped lock).
#define SCOPED_CAPABILITY VELMOR_THREAD_ATTRIBUTE(scoped_lockable)
// A field read and written only with the lock held.
#define GUARDED_BY(x) VELMOR_THREAD_ATTRIBUTE(guarded_by(x))
// A pointer field whose target is read and written only with the lock held.
#define PT_GUARDED_BY(x) VELMOR_THREAD_ATTRIBUTE(pt_guarded_by(x))
// The caller holds the lock (and still does on return).
#define REQUIRES(...) VELMOR_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
// The caller does not hold the lock (the function takes it).
#define EXCLUDES(...) VELMOR_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
// The function takes the lock and returns with it held.
#define ACQUIRE(...) VELMOR_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
// The function lets go of the lock that its caller held.
#define RELEASE(...) VELMOR_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
// The function returns the lock itself.
#define RETURN_CAPABILITY(x) VELMOR_THREAD_ATTRIBUTE(lock_returned(x))
// Left out of the analysis, with a comment at each use that says why.
#define NO_THREAD_SAFETY_ANALYSIS VELMOR_THREAD_ATTRIBUTE(no_thread_safety_analysis)
