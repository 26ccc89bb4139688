#include "tools/brindle/SharedLibrary.h"

#include <dlfcn.h>

namespace brindle::cli {

TSharedLibrary::TSharedLibrary(const char* Name) : Handle(dlopen(Name, RTLD_NOW | RTLD_LOCAL)) {
    if (!Handle)
        Fail();
}

void* TSharedLibrary::Find(const char* Symbol) {
    if (!Handle)
        return nullptr;
    // A function's address is never null: null is a missing symbol.
    void* address = dlsym(Handle, Symbol);
    if (!address)
        Fail();
    return address;
}

void TSharedLibrary::Fail() {
    const char* reason = dlerror();
    if (FirstFailure.empty())
        FirstFailure = reason ? reason : "unknown reason";
}

} // namespace brindle::cli
