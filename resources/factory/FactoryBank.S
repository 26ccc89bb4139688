/* The factory bank, generated at build time by tools/factorybank from factory_bank.txt into the
   build tree (which the build passes as an include directory) and carried by the plug-in only. */

    .section .rodata.brindle_resources, "a"

    .balign 16
    .globl brindle_resource_factory_bank_begin
    .hidden brindle_resource_factory_bank_begin
brindle_resource_factory_bank_begin:
    .incbin "factory_bank.fxb"
    .globl brindle_resource_factory_bank_end
    .hidden brindle_resource_factory_bank_end
brindle_resource_factory_bank_end:

    .section .note.GNU-stack, "", @progbits
