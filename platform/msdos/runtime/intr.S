// msdos_intr(int number, Regs* regs): a software interrupt with the registers of `regs`
// (platform/msdos/runtime/intr.h: ax bx cx dx si di bp ds es flags, 16 bits each). The interrupt number
// is patched into the INT instruction, as INT takes only an immediate operand.
        .code16
        .section .text.msdos_intr,"ax",@progbits
        .globl  msdos_intr
        .type   msdos_intr,@function
msdos_intr:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushw   %ds
        pushw   %es
        // The number in EAX, `regs` in EDX (regparm 3: no stack arguments at each call).
        movb    %al, %cs:.Lnumber
        movw    %dx, %bx
        pushw   %bx
        movw    16(%bx), %es
        movw    0(%bx), %ax
        movw    4(%bx), %cx
        movw    6(%bx), %dx
        movw    8(%bx), %si
        movw    10(%bx), %di
        movw    12(%bx), %bp
        pushw   14(%bx)
        movw    2(%bx), %bx
        popw    %ds
        jmp     .Lcall                  // a jump empties the prefetch queue after the patch
.Lcall:
        .byte   0xcd                    // INT imm8
.Lnumber:
        .byte   0
        pushfw
        pushw   %ds
        pushw   %bx
        pushw   %bp
        movw    %sp, %bp
        // SP+0 bp, +2 bx, +4 ds, +6 flags, +8 regs
        movw    8(%bp), %bx
        pushw   %ss
        popw    %ds
        movw    %ax, 0(%bx)
        movw    %cx, 4(%bx)
        movw    %dx, 6(%bx)
        movw    %si, 8(%bx)
        movw    %di, 10(%bx)
        movw    %es, 16(%bx)
        popw    12(%bx)
        popw    2(%bx)
        popw    14(%bx)
        popw    18(%bx)
        addw    $2, %sp
        popw    %es
        popw    %ds
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl
        .size   msdos_intr, . - msdos_intr
