/* Binary resources carried inside the library. Each file becomes a read-only byte block between
   a begin and an end symbol, hidden so that the plug-in exports nothing but its entry points;
   resources/Resources.cpp lists them by name. Paths are relative to the source root, which the
   build passes as an include directory. */

    .section .rodata.brindle_resources, "a"

    .balign 16
    .globl brindle_resource_xwave_noise_begin
    .hidden brindle_resource_xwave_noise_begin
brindle_resource_xwave_noise_begin:
    .incbin "resources/data/xwave_noise.bin"
    .globl brindle_resource_xwave_noise_end
    .hidden brindle_resource_xwave_noise_end
brindle_resource_xwave_noise_end:

/* The skin images, named after their resources. */
#define BRINDLE_STRING(x) #x
#define BRINDLE_PATH(x) BRINDLE_STRING(x)
#define BRINDLE_SKIN(name) \
    .balign 4; \
    .globl brindle_resource_##name##_begin; \
    .hidden brindle_resource_##name##_begin; \
brindle_resource_##name##_begin: \
    .incbin BRINDLE_PATH(resources/data/skins/name.gif); \
    .globl brindle_resource_##name##_end; \
    .hidden brindle_resource_##name##_end; \
brindle_resource_##name##_end:
#include "resources/SkinList.inc"

/* The help pages, named "help/" + file name. */
#define BRINDLE_HELP(name) \
    .balign 4; \
    .globl brindle_help_##name##_begin; \
    .hidden brindle_help_##name##_begin; \
brindle_help_##name##_begin: \
    .incbin BRINDLE_PATH(resources/data/help/name.html); \
    .globl brindle_help_##name##_end; \
    .hidden brindle_help_##name##_end; \
brindle_help_##name##_end:
#include "resources/HelpList.inc"

    .section .note.GNU-stack, "", @progbits
