// Start-up of an MS-DOS program, a tiny-model .COM or a small-model .EXE alike (see
// platform/msdos/runtime/runtime.h). DOS enters with DS = ES = the PSP's segment; SS is the data segment
// (a .COM: the PSP's own, which CS shares; an .EXE: the one its header names). The compiler's
// code expects DS = ES = SS, a clear direction flag and the upper halves of ESP and EBP zero.
        .code16
        .section .text.msdos_entry,"ax",@progbits
        .globl  _start
        .type   _start,@function
_start:
        cld
        movw    %ds, %cs:msdos_psp_segment
        movw    %ss, %cs:msdos_data_segment
        // Keep only what reaches the top of the data segment (ES = PSP), so that EXEC has
        // memory for a child program. Failing, the block is smaller than that: the stack at
        // the segment's top would lie beyond it.
        movw    %ss, %bx
        subw    %cs:msdos_psp_segment, %bx
        addw    $0x1000, %bx
        movw    $0x4a00, %ax
        int     $0x21
        jc      .Lno_memory
        movw    %cs:msdos_data_segment, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %ss                // no interrupt comes between this and the next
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
        pushw   %cs
        popw    %ds
        movb    $0x09, %ah
        movw    $.Lno_memory_text, %dx
        int     $0x21
        movw    $0x4c08, %ax            // exit code 8: DOS's "insufficient memory"
        int     $0x21
.Lno_memory_text:
        .ascii  "Not enough memory\r\n$"
        .size   _start, . - _start

// Kept in the code segment, where interrupt handlers find them whatever DS holds.
        .globl  msdos_psp_segment
        .globl  msdos_data_segment
msdos_psp_segment:
        .word   0
msdos_data_segment:
        .word   0
