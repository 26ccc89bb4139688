/* Every wave table, precomputed at build time by tools/wavegen into the build tree (which the
   build passes as an include directory) and carried by the plug-ins only. The wave registry
   serves the tables from here in place, so they start on a cache line. */

    .section .rodata.brindle_resources, "a"

    .balign 64
    .globl brindle_resource_wave_tables_begin
    .hidden brindle_resource_wave_tables_begin
brindle_resource_wave_tables_begin:
    .incbin "wave_tables.bin"
    .globl brindle_resource_wave_tables_end
    .hidden brindle_resource_wave_tables_end
brindle_resource_wave_tables_end:

    .section .note.GNU-stack, "", @progbits
