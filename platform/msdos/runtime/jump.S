// msdos_setjmp(JumpBuffer*) and msdos_longjmp(JumpBuffer*, int): the registers the calling
// convention keeps (EBX, ESI, EDI, EBP), ESP and the return address, so that a long jump comes
// back out of msdos_setjmp with the value given. The segment registers never change in a
// tiny-model program. The buffer is six doublewords.
        .code16
        .section .text.msdos_setjmp,"ax",@progbits
        .globl  msdos_setjmp
        .type   msdos_setjmp,@function
msdos_setjmp:
        movl    4(%esp), %eax
        movl    %ebx, 0(%eax)
        movl    %esi, 4(%eax)
        movl    %edi, 8(%eax)
        movl    %ebp, 12(%eax)
        leal    4(%esp), %ecx           // ESP once returned
        movl    %ecx, 16(%eax)
        movl    (%esp), %ecx            // the return address
        movl    %ecx, 20(%eax)
        xorl    %eax, %eax
        retl
        .size   msdos_setjmp, . - msdos_setjmp

        .section .text.msdos_longjmp,"ax",@progbits
        .globl  msdos_longjmp
        .type   msdos_longjmp,@function
msdos_longjmp:
        movl    4(%esp), %edx
        movl    8(%esp), %eax
        movl    0(%edx), %ebx
        movl    4(%edx), %esi
        movl    8(%edx), %edi
        movl    12(%edx), %ebp
        movl    16(%edx), %esp
        pushl   20(%edx)
        retl
        .size   msdos_longjmp, . - msdos_longjmp
