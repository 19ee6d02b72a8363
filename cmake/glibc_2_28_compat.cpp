// glibc 2.32 added a flag by which a process tells that it runs one thread,
// and the inline reference counts of libstdc++ compiled against that glibc read
// it to skip their atomic instructions. Older glibc has no such symbol: the
// wheel's module carries its own, always false, so every count stays atomic.
extern "C" {
[[gnu::visibility("hidden")]] char __libc_single_threaded = 0;
}
