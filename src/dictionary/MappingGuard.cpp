#include "MappingGuard.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace brev {

namespace {

// The guarded ranges, in a fixed table the signal handler can read without locks.
struct Slot {
    std::atomic<bool> used { false };
    std::atomic<std::uintptr_t> begin { 0 };
    std::atomic<std::uintptr_t> end { 0 };
    std::atomic<bool> faulted { false };
};
constexpr int kSlots = 1024;
Slot g_slots[kSlots];
std::uintptr_t g_pageSize = 4096;
struct sigaction g_previous { };

void OnBusError(int signal, siginfo_t* info, void* context)
{
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Slot& slot : g_slots) {
        const std::uintptr_t end = slot.end.load(std::memory_order_acquire);
        if (address >= end || address < slot.begin.load(std::memory_order_acquire))
            continue;
        // The page that holds the address, found from the pointer itself.
        void* page = static_cast<char*>(info->si_addr) - (address & (g_pageSize - 1));
        if (::mmap(page, g_pageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            slot.faulted.store(true, std::memory_order_release);
            return;
        }
        break;
    }
    // Not ours: as if this handler were not there.
    if ((g_previous.sa_flags & SA_SIGINFO) != 0 && g_previous.sa_sigaction) {
        g_previous.sa_sigaction(signal, info, context);
    } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
        g_previous.sa_handler(signal);
    } else {
        // Returning retries the access, which faults again and now ends the process.
        struct sigaction fallback { };
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(SIGBUS, &fallback, nullptr);
    }
}

void InstallHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_pageSize = std::uintptr_t(::sysconf(_SC_PAGESIZE));
        struct sigaction action { };
        action.sa_sigaction = OnBusError;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &g_previous);
    });
}

} // namespace

MappingGuard::MappingGuard(const void* begin, std::size_t length)
{
    if (!begin || length == 0)
        return;
    InstallHandler();
    for (int i = 0; i < kSlots; ++i) {
        bool expected = false;
        if (!g_slots[i].used.compare_exchange_strong(expected, true, std::memory_order_acq_rel))
            continue;
        Slot& slot = g_slots[i];
        slot.faulted.store(false, std::memory_order_relaxed);
        slot.begin.store(reinterpret_cast<std::uintptr_t>(begin), std::memory_order_release);
        slot.end.store(reinterpret_cast<std::uintptr_t>(begin) + length, std::memory_order_release);
        slot_ = i;
        return;
    }
    // Every slot taken: this range is not guarded, as before there were guards.
}

MappingGuard::~MappingGuard()
{
    if (slot_ < 0)
        return;
    Slot& slot = g_slots[slot_];
    slot.end.store(0, std::memory_order_release);
    slot.begin.store(0, std::memory_order_release);
    slot.used.store(false, std::memory_order_release);
}

bool MappingGuard::Faulted() const
{
    return slot_ >= 0 && g_slots[slot_].faulted.load(std::memory_order_acquire);
}

} // namespace brev
