/* The smoothed wave tables, precomputed at build time by tools/wavegen into the build tree
   (which the build passes as an include directory) and carried by the plug-ins only. */

    .section .rodata.brindle_resources, "a"

    .balign 16
    .globl brindle_resource_smoothed_waves_begin
    .hidden brindle_resource_smoothed_waves_begin
brindle_resource_smoothed_waves_begin:
    .incbin "smoothed_waves.bin"
    .globl brindle_resource_smoothed_waves_end
    .hidden brindle_resource_smoothed_waves_end
brindle_resource_smoothed_waves_end:

    .section .note.GNU-stack, "", @progbits
