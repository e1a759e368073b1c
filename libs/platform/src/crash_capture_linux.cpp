/*
 * Saves a crash's signal, stack addresses and module table to a file opened in advance, and turns
 * such bytes back into a PendingCrash. install_crash_capture fills the header and modules of the
 * global record, opens the file and sets the handlers, so on_crash_signal only adds the signal and
 * frames and writes the record out. encode_pending_crash and read_pending_crash share that same
 * RawRecord layout. The module table is a snapshot, brought up to date by refresh_crash_modules.
 */
#include "platform/crash_capture.h"

#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace vorlamen::platform {
namespace {

constexpr std::array<char, 4> magic = {'V', 'L', 'C', 'R'};
// read_pending_crash refuses any other number, so a change to the layout of RawRecord needs a new
// one.
constexpr std::uint32_t record_version = 1;
constexpr std::array<int, 5> crash_signals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

// The record as written: fixed size, no pointers, so the handler fills it without allocating.
struct RawModule {
    std::uint64_t base;
    std::uint64_t size;
    std::uint8_t build_id_length;
    std::uint8_t build_id[max_crash_build_id];
    // The path has no terminator; only this many bytes of it count.
    std::uint16_t path_length;
    char path[max_crash_module_path];
};
// Written as it lies in memory, so the reader needs the same layout and byte order. The two counts
// say how many leading entries of each array are filled.
struct RawRecord {
    char magic[4];
    std::uint32_t version;
    std::int32_t signal;
    std::uint32_t frame_count;
    std::uint64_t frames[max_crash_frames];
    std::uint32_t module_count;
    RawModule modules[max_crash_modules];
};

// Static, so the handler needs neither the heap nor much stack for it.
RawRecord record{};
std::mutex modules_mutex;  // the table's writers; the handler only reads it
// Stays -1 until the file is open, and the handler writes nothing while it is.
int pending_fd = -1;
// Set by the first crash or by mark_crash_reported; whichever comes first settles whether a record
// is written.
std::atomic<bool> written{false};

std::string hex(const std::uint8_t* bytes, std::size_t length) {
    constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xf];
    }
    return text;
}

struct RawBuildId {
    std::uint8_t length = 0;
    std::array<std::uint8_t, max_crash_build_id> bytes{};
};

// Walks the notes of each PT_NOTE segment: a header, then the name and the descriptor, each padded
// to 4 bytes. A 20-byte ID named "GNU" with its terminator takes 12 + 4 + 20 = 36 bytes. Without
// such a note the length stays 0.
RawBuildId build_id_of(const dl_phdr_info& info) {
    RawBuildId id;
    for (int i = 0; i < info.dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info.dlpi_phdr[i];
        if (header.p_type != PT_NOTE) {
            continue;
        }
        auto* note = reinterpret_cast<const std::uint8_t*>(info.dlpi_addr + header.p_vaddr);
        std::size_t left = header.p_memsz;
        while (left >= sizeof(ElfW(Nhdr))) {
            ElfW(Nhdr) head;
            // Copied out, so the note's alignment in memory does not matter.
            std::memcpy(&head, note, sizeof head);
            // Rounds up to a multiple of 4: 5 becomes 8, and 4 stays 4.
            const std::size_t name_size = (head.n_namesz + 3) & ~std::size_t{3};
            const std::size_t desc_size = (head.n_descsz + 3) & ~std::size_t{3};
            const std::size_t total = sizeof head + name_size + desc_size;
            // A note that claims more than the segment has left ends this segment; later ones are
            // still searched.
            if (total > left) {
                break;
            }
            if (head.n_type == NT_GNU_BUILD_ID && head.n_namesz == 4 &&
                std::memcmp(note + sizeof head, "GNU", 4) == 0) {
                id.length = static_cast<std::uint8_t>(
                    std::min<std::size_t>(head.n_descsz, max_crash_build_id));
                std::memcpy(id.bytes.data(), note + sizeof head + name_size, id.length);
                return id;
            }
            note += total;
            left -= total;
        }
    }
    return id;
}

// Callback for dl_iterate_phdr, where a nonzero result stops the walk. That happens once the table
// is full, which keeps the list within what RawRecord can hold.
int add_module(dl_phdr_info* info, std::size_t, void* data) {
    auto* modules = static_cast<std::vector<ModuleSnapshot>*>(data);
    if (modules->size() == max_crash_modules) {
        return 1;
    }
    std::uintptr_t low = UINTPTR_MAX;
    std::uintptr_t high = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type == PT_LOAD) {
            // Finds the span of all loadable segments, relative to the load address. Segments at 0
            // with size 0x1000 and at 0x2000 with size 0x500 give low 0 and high 0x2500.
            low = std::min<std::uintptr_t>(low, header.p_vaddr);
            high = std::max<std::uintptr_t>(high, header.p_vaddr + header.p_memsz);
        }
    }
    if (high == 0) {
        return 0;
    }
    std::string path = info->dlpi_name != nullptr ? info->dlpi_name : "";
    if (path.empty() && modules->empty()) {
        // The program itself is the first entry, without a name.
        std::array<char, 4096> own{};
        const ssize_t length = ::readlink("/proc/self/exe", own.data(), own.size() - 1);
        path = length > 0 ? std::string(own.data(), static_cast<std::size_t>(length)) : "";
    }
    // The vDSO is mapped by the kernel and has no file to name.
    if (path.empty() || path.starts_with("linux-vdso")) {
        return 0;
    }
    // Cut to the size of RawModule::path, which store_modules relies on when it copies.
    path.resize(std::min(path.size(), max_crash_module_path));
    const RawBuildId id = build_id_of(*info);
    modules->push_back(
        ModuleSnapshot{path, info->dlpi_addr + low, high - low, hex(id.bytes.data(), id.length)});
    return 0;
}

// The caller must pass at most max_crash_modules entries, with paths of at most
// max_crash_module_path bytes and build IDs in hex digits, as nothing here checks the first two.
// add_module and encode_pending_crash both keep to these sizes.
void store_modules(RawRecord& into, const std::vector<ModuleSnapshot>& modules) {
    into.module_count = static_cast<std::uint32_t>(modules.size());
    for (std::size_t i = 0; i < modules.size(); ++i) {
        RawModule& raw = into.modules[i];
        // Cleared first, so a shorter path or ID leaves no bytes of an earlier module behind.
        raw = RawModule{};
        raw.base = modules[i].base;
        raw.size = modules[i].size;
        const std::string& id = modules[i].build_id;
        // Two hex digits make one byte: "ab12" gives length 2 and the bytes 0xab and 0x12.
        raw.build_id_length =
            static_cast<std::uint8_t>(std::min(id.size() / 2, max_crash_build_id));
        for (std::size_t b = 0; b < raw.build_id_length; ++b) {
            raw.build_id[b] =
                static_cast<std::uint8_t>(std::stoi(id.substr(2 * b, 2), nullptr, 16));
        }
        raw.path_length = static_cast<std::uint16_t>(modules[i].path.size());
        std::memcpy(raw.path, modules[i].path.data(), raw.path_length);
    }
}

// Runs inside the signal, so it works with the prepared record and descriptor and takes no lock.
void on_crash_signal(int signal) {
    // The exchange lets a single caller through, so threads that crash together do not write two
    // records.
    if (!written.exchange(true) && pending_fd >= 0) {
        void* frames[max_crash_frames];
        const int count = ::backtrace(frames, static_cast<int>(max_crash_frames));
        record.signal = signal;
        record.frame_count = static_cast<std::uint32_t>(std::max(count, 0));
        for (int i = 0; i < count; ++i) {
            record.frames[i] = reinterpret_cast<std::uintptr_t>(frames[i]);
        }
        (void)!::write(pending_fd, &record, sizeof record);
    }
    // With the default action back in place, the raised signal ends the process as if it had not
    // been caught, so the parent sees the real cause. The signal is blocked while the handler
    // runs, so it takes effect on return.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    ::sigemptyset(&plain.sa_mask);
    ::sigaction(signal, &plain, nullptr);
    ::raise(signal);
}

}  // namespace

// A frame whose address has no symbol dladdr can find keeps an empty function name.
std::vector<StackFrame> capture_stack() {
    void* frames[max_crash_frames];
    const int count = ::backtrace(frames, static_cast<int>(max_crash_frames));
    std::vector<StackFrame> stack;
    for (int i = 0; i < count; ++i) {
        StackFrame frame{reinterpret_cast<std::uintptr_t>(frames[i]), {}};
        Dl_info info{};
        if (::dladdr(frames[i], &info) != 0 && info.dli_sname != nullptr) {
            frame.function = info.dli_sname;
        }
        stack.push_back(std::move(frame));
    }
    return stack;
}

std::vector<ModuleSnapshot> loaded_modules() {
    std::vector<ModuleSnapshot> modules;
    ::dl_iterate_phdr(add_module, &modules);
    return modules;
}

// Every record has this size, however few frames or modules it holds.
std::size_t pending_crash_bytes() noexcept {
    return sizeof(RawRecord);
}

// Lays the crash out as the handler would write it. Frames, modules and path bytes past the limits
// are cut off rather than refused.
std::vector<std::uint8_t> encode_pending_crash(const PendingCrash& crash) {
    // On the heap, because the fixed arrays make the record large for a stack.
    auto raw = std::make_unique<RawRecord>();
    *raw = RawRecord{};
    std::memcpy(raw->magic, magic.data(), magic.size());
    raw->version = record_version;
    raw->signal = crash.signal;
    raw->frame_count = static_cast<std::uint32_t>(std::min(crash.frames.size(), max_crash_frames));
    std::copy_n(crash.frames.begin(), raw->frame_count, raw->frames);
    std::vector<ModuleSnapshot> modules(
        crash.modules.begin(),
        crash.modules.begin() +
            static_cast<std::ptrdiff_t>(std::min(crash.modules.size(), max_crash_modules)));
    for (ModuleSnapshot& module : modules) {
        module.path.resize(std::min(module.path.size(), max_crash_module_path));
    }
    store_modules(*raw, modules);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(raw.get());
    return std::vector<std::uint8_t>(bytes, bytes + sizeof(RawRecord));
}

// Checks the size, magic, version and counts before using any of them as a bound. The empty file
// that install_crash_capture leaves when no crash follows fails the size check and gives nullopt.
std::optional<PendingCrash> read_pending_crash(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != sizeof(RawRecord)) {
        return std::nullopt;
    }
    auto raw = std::make_unique<RawRecord>();
    std::memcpy(raw.get(), bytes.data(), sizeof(RawRecord));
    if (std::memcmp(raw->magic, magic.data(), magic.size()) != 0 ||
        raw->version != record_version || raw->frame_count > max_crash_frames ||
        raw->module_count > max_crash_modules) {
        return std::nullopt;
    }
    PendingCrash crash;
    crash.signal = raw->signal;
    crash.frames.assign(raw->frames, raw->frames + raw->frame_count);
    for (std::uint32_t i = 0; i < raw->module_count; ++i) {
        const RawModule& module = raw->modules[i];
        // The lengths come from the file and bound the reads from the fixed arrays below, so one
        // bad module rejects the whole record.
        if (module.path_length > max_crash_module_path ||
            module.build_id_length > max_crash_build_id) {
            return std::nullopt;
        }
        crash.modules.push_back(ModuleSnapshot{std::string(module.path, module.path_length),
                                               module.base, module.size,
                                               hex(module.build_id, module.build_id_length)});
    }
    return crash;
}

// Opening truncates the file, so a record from an earlier run must be read before this call.
std::expected<void, std::error_code> install_crash_capture(
    const std::filesystem::path& pending_path) {
    // Loads what backtrace needs now, so that a crash never loads it.
    void* warm[1];
    (void)::backtrace(warm, 1);
    refresh_crash_modules();
    std::memcpy(record.magic, magic.data(), magic.size());
    record.version = record_version;
    const int fd = ::open(pending_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return std::unexpected(std::error_code(errno, std::generic_category()));
    }
    // Kept open for the handler, which then needs no path and no open of its own.
    pending_fd = fd;
    // A stack overflow raises SIGSEGV with no room left on the normal stack, so the handler gets
    // another. It is static because it must outlive this call.
    static std::array<std::uint8_t, 64 * 1024> alternate_stack{};
    stack_t stack{};
    stack.ss_sp = alternate_stack.data();
    stack.ss_size = alternate_stack.size();
    if (::sigaltstack(&stack, nullptr) != 0) {
        return std::unexpected(std::error_code(errno, std::generic_category()));
    }
    for (const int signal : crash_signals) {
        struct sigaction action {};
        action.sa_handler = on_crash_signal;
        action.sa_flags = SA_ONSTACK;
        ::sigemptyset(&action.sa_mask);
        if (::sigaction(signal, &action, nullptr) != 0) {
            return std::unexpected(std::error_code(errno, std::generic_category()));
        }
    }
    return {};
}

// The modules are collected before the lock is taken, so only the copy into the record happens
// under it.
void refresh_crash_modules() {
    const std::vector<ModuleSnapshot> modules = loaded_modules();
    std::lock_guard lock(modules_mutex);
    store_modules(record, modules);
}

// From here on a crash signal still ends the process, but the handler writes no record.
void mark_crash_reported() noexcept {
    written.store(true);
}

}  // namespace vorlamen::platform
