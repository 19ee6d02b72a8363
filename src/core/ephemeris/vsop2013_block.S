// The VSOP2013 coefficient block, carried in the module image as read-only
// data. The assembler copies vsop2013.bin (kept beside this file) byte for
// byte; the build adds this directory to the assembler's search path. The
// symbols are hidden: nothing outside the module sees them.
//
// One block in three object formats: ELF (Linux and the BSDs), Mach-O
// (macOS: C names take a leading underscore, hidden is "private extern")
// and COFF (Windows through clang-cl's or MinGW's GNU-syntax assembler; no
// symbol visibility, a DLL exports only what it names).
#define ORVEX_CONCAT_(a, b) a##b
#define ORVEX_CONCAT(a, b) ORVEX_CONCAT_(a, b)
#define ORVEX_C_NAME(name) ORVEX_CONCAT(__USER_LABEL_PREFIX__, name)
#define BLOCK_BEGIN ORVEX_C_NAME(orvex_vsop2013_block_begin)
#define BLOCK_SIZE ORVEX_C_NAME(orvex_vsop2013_block_size)

#if defined(__APPLE__)
    .section __TEXT,__const
    .globl BLOCK_BEGIN
    .private_extern BLOCK_BEGIN
#elif defined(_WIN32)
    .section .rdata, "dr"
    .globl BLOCK_BEGIN
#else
    .section .rodata.orvex_vsop2013, "a", @progbits
    .globl BLOCK_BEGIN
    .hidden BLOCK_BEGIN
    .type BLOCK_BEGIN, @object
#endif
    .balign 64
BLOCK_BEGIN:
    .incbin "vsop2013.bin"
orvex_vsop2013_block_end:
    .if orvex_vsop2013_block_end - BLOCK_BEGIN - 4495560
    .error "vsop2013.bin is not the 4,495,560-byte VSOP2013 block"
    .endif
#if !defined(__APPLE__) && !defined(_WIN32)
    .size BLOCK_BEGIN, orvex_vsop2013_block_end - BLOCK_BEGIN
#endif

    .balign 8
    .globl BLOCK_SIZE
#if defined(__APPLE__)
    .private_extern BLOCK_SIZE
#elif !defined(_WIN32)
    .hidden BLOCK_SIZE
    .type BLOCK_SIZE, @object
    .size BLOCK_SIZE, 8
#endif
BLOCK_SIZE:
    .quad orvex_vsop2013_block_end - BLOCK_BEGIN

#if !defined(__APPLE__) && !defined(_WIN32)
// No executable stack for the module.
    .section .note.GNU-stack, "", @progbits
#endif
