/* A small-model MZ .EXE: the code in a segment of its own (CS), and the read-only data, data,
   .bss, heap and stack together in the next (DS = ES = SS), each up to 64 KiB. The program's
   code alone is larger than a .COM's one segment could hold beside its data. The header is
   written here; objcopy -O binary lays out the file by load address: header, code, data. The
   start-up and run-time are the same as a .COM's (platform/msdos/runtime/start.S). Link with
   --no-check-sections: both segments begin at offset 0. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

PROVIDE(__stack_size = 0x2000);

SECTIONS
{
  .mzheader 0 : AT(0) {
    SHORT(0x5A4D)                                  /* "MZ" */
    SHORT(__file_size % 512)                       /* bytes in the last page */
    SHORT((__file_size + 511) / 512)               /* pages */
    SHORT(0)                                       /* no relocations: nothing needs one */
    SHORT(2)                                       /* header size in paragraphs */
    SHORT(__extra_paragraphs)                      /* memory beyond the image: exactly */
    SHORT(__extra_paragraphs)                      /* the data segment's rest, no more */
    SHORT(__data_paragraph)                        /* SS, relative to the load segment */
    SHORT(__stack_top)                             /* SP */
    SHORT(0)                                       /* checksum */
    SHORT(_start)                                  /* IP */
    SHORT(0)                                       /* CS */
    SHORT(0x1C)                                    /* relocation table offset */
    SHORT(0)                                       /* overlay */
    . = 0x20;
  }

  /* The code segment begins at the load segment (the paragraph after the PSP). */
  .text 0 : AT(0x20) {
    KEEP(*(.text.msdos_entry))
    *(.text .text.*)
  }
  __data_paragraph = (SIZEOF(.text) + 15) / 16;

  /* The data segment: its first bytes stay unused, so that no object has the null pointer's
     offset 0. */
  .rodata 0x10 : AT(0x20 + __data_paragraph * 16 + 0x10) { *(.rodata .rodata.*) }
  .init_array : {
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) SORT_BY_INIT_PRIORITY(.ctors.*)))
    KEEP(*(.init_array .ctors))
    __init_array_end = .;
  }
  .data : { *(.data .data.*) }
  __data_file_end = .;
  .bss (NOLOAD) : {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(4);
    __bss_end = .;
  }
  /* 4 bytes below the top: ESP stays below 10000h, where the upper half would be needed. */
  __stack_top = 0xFFFC;
  __heap_start = __bss_end;
  __heap_end = __stack_top - __stack_size;
  ASSERT(__heap_end >= __heap_start + 0x400, "data too large for its 64 KiB segment")
  ASSERT(SIZEOF(.text) <= 0x10000, "code too large for its 64 KiB segment")

  /* The image as loaded: code, then the data segment up to the end of .data. */
  __image_size = __data_paragraph * 16 + __data_file_end;
  __file_size = 0x20 + __image_size;
  /* From the image's end to the top of the data segment. */
  __extra_paragraphs = (__data_paragraph * 16 + 0x10000 - __image_size + 15) / 16;

  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}
