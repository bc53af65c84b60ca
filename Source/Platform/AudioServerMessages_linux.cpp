#include "Platform/AudioServerMessages.h"

#include <dlfcn.h>

namespace platform
{
void routeAudioServerMessages (void (*handler) (const char* message))
{
    // The library the framework loads itself, by the same name; it stays loaded for the
    // process's life, as the framework keeps it.
    static void* const jack = []
    {
        auto* library = dlopen ("libjack.so.0", RTLD_LAZY);
        return library != nullptr ? library : dlopen ("libjack.so", RTLD_LAZY);
    }();
    if (jack == nullptr || handler == nullptr)
        return;

    using SetMessageFunction = void (*) (void (*) (const char*));
    for (const auto* name : {"jack_set_error_function", "jack_set_info_function"})
        if (auto setter = reinterpret_cast<SetMessageFunction> (dlsym (jack, name)))
            setter (handler);
}
} // namespace platform
