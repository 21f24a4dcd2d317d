// Clang's thread-safety attributes, so the compiler checks which lock guards
// what (-Wthread-safety). Under other compilers the macros expand to nothing.
#pragma once

#if defined(__clang__)
#define BREL_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define BREL_THREAD_ATTRIBUTE(x)
#endif

// A type whose objects are locks.
#define BREL_CAPABILITY(name) BREL_THREAD_ATTRIBUTE(capability(name))
// A guard object that holds a lock for its lifetime.
#define BREL_SCOPED_CAPABILITY BREL_THREAD_ATTRIBUTE(scoped_lockable)
// A field read and written only with the lock held.
#define BREL_GUARDED_BY(lock) BREL_THREAD_ATTRIBUTE(guarded_by(lock))
// A pointer whose target is read and written only with the lock held.
#define BREL_PT_GUARDED_BY(lock) BREL_THREAD_ATTRIBUTE(pt_guarded_by(lock))
// A function the caller must call with the lock held.
#define BREL_REQUIRES(...) BREL_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
// A function the caller must call without the lock (it takes it).
#define BREL_EXCLUDES(...) BREL_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
// A function that takes the lock and returns holding it.
#define BREL_ACQUIRE(...) BREL_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
// A function that gives the lock back.
#define BREL_RELEASE(...) BREL_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
// A function that returns a reference to the lock named.
#define BREL_RETURN_CAPABILITY(lock) BREL_THREAD_ATTRIBUTE(lock_returned(lock))
// A lock that, where both are held, is taken before the ones named.
#define BREL_ACQUIRED_BEFORE(...) BREL_THREAD_ATTRIBUTE(acquired_before(__VA_ARGS__))
// A function the analysis does not look into; say why wherever it is used.
#define BREL_NO_THREAD_SAFETY_ANALYSIS BREL_THREAD_ATTRIBUTE(no_thread_safety_analysis)
