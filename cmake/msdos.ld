/* A tiny-model .COM: one 64 KiB segment loaded at offset 0100h after the PSP. From the bottom:
   code, read-only data, the static constructors, data, .bss, then the heap up to the stack,
   which ends at the top of the segment. objcopy -O binary writes everything before .bss. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
  . = 0x100;
  .text : {
    KEEP(*(.text.msdos_entry))
    *(.text .text.*)
  }
  .rodata : { *(.rodata .rodata.*) }
  .init_array : {
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) SORT_BY_INIT_PRIORITY(.ctors.*)))
    KEEP(*(.init_array .ctors))
    __init_array_end = .;
  }
  .data : { *(.data .data.*) }
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(4);
    __bss_end = .;
  }
  /* The link may set another with --defsym=__stack_size=N. */
  PROVIDE(__stack_size = 0x2000);
  /* 4 bytes below the top: ESP stays below 10000h, where the upper half would be needed. */
  __stack_top = 0xFFFC;
  __heap_start = __bss_end;
  __heap_end = __stack_top - __stack_size;
  ASSERT(__heap_end >= __heap_start + 0x400, "program too large for its 64 KiB segment")

  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}
