// Start-up of a tiny-model .COM program (see dos/runtime_msdos.h). DOS enters at 0100h with
// CS = DS = ES = SS = the PSP's segment and the whole of free memory given to the program;
// the compiler's code expects DS = ES = SS, a clear direction flag and the upper halves of
// ESP and EBP zero.
        .code16
        .section .text.msdos_entry,"ax",@progbits
        .globl  _start
        .type   _start,@function
_start:
        cld
        // Keep only the 64 KiB segment (4096 paragraphs; ES = PSP), so that EXEC has memory
        // for a child program. Failing, the block is smaller than the segment: the stack at
        // its top would lie beyond it.
        movw    $0x4a00, %ax
        movw    $0x1000, %bx
        int     $0x21
        jc      .Lno_memory
        movl    $__stack_top, %esp
        xorl    %ebp, %ebp
        // DOS clears nothing: .bss holds whatever the previous program left.
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        calll   msdos_run               // never returns
.Lno_memory:
        movb    $0x09, %ah
        movw    $.Lno_memory_text, %dx
        int     $0x21
        movw    $0x4c08, %ax            // exit code 8: DOS's "insufficient memory"
        int     $0x21
.Lno_memory_text:
        .ascii  "Not enough memory\r\n$"
        .size   _start, . - _start
