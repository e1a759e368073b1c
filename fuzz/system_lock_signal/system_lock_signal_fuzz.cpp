// A bus signal from anywhere: interface, member, type and body all come from the input, and the
// body is read untrusted. The answer is yes or no, never a crash; a body that reads as its type
// counts the same once put in normal form.

#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "platform/system_lock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlamen;
    fuzz::FuzzInput input(data, size);
    const std::string interface_name(input.sized_text());
    const std::string member(input.sized_text());
    const std::string signature(input.sized_text());
    const vault::ByteView body = input.rest();
    (void)platform::counts_as_computer_lock({interface_name, member, signature, body});
    return 0;
}
