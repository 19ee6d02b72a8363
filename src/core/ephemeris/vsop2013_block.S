// The VSOP2013 coefficient block, carried in the module image as read-only
// data. The assembler copies vsop2013.bin (kept beside this file) byte for
// byte; the build adds this directory to the assembler's search path. The
// symbols are hidden: nothing outside the module sees them.
    .section .rodata.orvex_vsop2013, "a", @progbits
    .balign 64
    .globl orvex_vsop2013_block_begin
    .hidden orvex_vsop2013_block_begin
    .type orvex_vsop2013_block_begin, @object
orvex_vsop2013_block_begin:
    .incbin "vsop2013.bin"
orvex_vsop2013_block_end:
    .if orvex_vsop2013_block_end - orvex_vsop2013_block_begin - 4495560
    .error "vsop2013.bin is not the 4,495,560-byte VSOP2013 block"
    .endif
    .size orvex_vsop2013_block_begin, orvex_vsop2013_block_end - orvex_vsop2013_block_begin

    .balign 8
    .globl orvex_vsop2013_block_size
    .hidden orvex_vsop2013_block_size
    .type orvex_vsop2013_block_size, @object
    .size orvex_vsop2013_block_size, 8
orvex_vsop2013_block_size:
    .quad orvex_vsop2013_block_end - orvex_vsop2013_block_begin

// No executable stack for the module.
    .section .note.GNU-stack, "", @progbits
