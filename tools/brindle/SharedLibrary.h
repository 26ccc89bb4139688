#pragma once
// A system library the command opens when a verb first needs it rather than at every start:
// lilv for the LV2 host and RtAudio for `brindle edit --audio` each pull in a dozen libraries of
// their own, whose loading and relocation every run of the command would otherwise pay for. The
// caller lists the functions it uses in an X-macro list and reaches them through pointers typed
// after the library's own declarations, bound here by name.

#include <string>

// For the list of a library's functions: a pointer for each, named as the function and typed
// after its declaration. Declared in the caller's namespace, the pointers hide the library's own
// declarations there, so the unqualified calls in it go through them.
#define BRINDLE_FUNCTION_POINTER(Function) decltype(&::Function) Function = nullptr;
// For the same list in the binder given to TSharedLibrary::OpenOnce: binds each pointer.
#define BRINDLE_BIND_FUNCTION(Function) library.Bind(Function, #Function);

namespace brindle::cli {

class TSharedLibrary {
public:
    // Opens Name (a soname, searched as the loader searches it) and has Binder bind the
    // caller's pointers, once per process for each Binder (a lambda, of a type of its own),
    // whichever thread comes first. "" when the library and every function were found, else
    // the first failure as the loader reported it (one line). The library stays loaded for the
    // rest of the process: the pointers bound from it are never invalidated.
    template <typename TBinder>
    static const std::string& OpenOnce(const char* Name, TBinder Binder) {
        static const std::string failure = [&] {
            TSharedLibrary library(Name);
            Binder(library);
            return library.FirstFailure;
        }();
        return failure;
    }

    // Points Function at the library's Symbol; it stays null when the library or the symbol
    // is missing.
    template <typename TFunction> void Bind(TFunction*& Function, const char* Symbol) {
        Function = reinterpret_cast<TFunction*>(Find(Symbol));
    }

private:
    // Every symbol bound at once, none added to the process's global scope.
    explicit TSharedLibrary(const char* Name);
    void* Find(const char* Symbol);
    void Fail();

    void* Handle;
    std::string FirstFailure;
};

} // namespace brindle::cli
