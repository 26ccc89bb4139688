// Leak-checker settings of sanitizer builds of the `brindle` command and of the tests that paint
// (the runtime looks these functions up; other builds never call them). fontconfig, which the
// plug-in's editor uses through cairo to find its faces, keeps a few pattern allocations
// unreferenced until the process ends; they are the library's, not the plug-in's. (What cairo's
// Xlib backend keeps past a display's closing is left out where the editor window paints: see
// LeakChecker.h.) RtAudio's C interface (5.2) frees the RtAudio behind a handle in
// rtaudio_destroy but not the handle itself that rtaudio_create allocated: 544 bytes for each
// sound output `brindle edit --audio` starts.

extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:rtaudio_create\n";
}

extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_options() {
    return "print_suppressions=0";
}
