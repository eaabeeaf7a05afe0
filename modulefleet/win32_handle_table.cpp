// Handle numbers start at 1 and are never reused within a run, so a stale
// number held by a caller finds nothing rather than another child's pipe.
#include "win32_handle_table.h"

#include <map>

namespace fleet_platform::win32 {

namespace {

struct Entry {
    std::shared_ptr<Feed> feed;
    HANDLE file = INVALID_HANDLE_VALUE;
};

std::mutex tableLock;
std::map<int, Entry> table;
int lastHandle = 0;

int add(Entry entry) {
    std::lock_guard<std::mutex> guard(tableLock);
    table.emplace(++lastHandle, std::move(entry));
    return lastHandle;
}

}  // namespace

HANDLE feedEvent() {
    // Manual reset: it stays set until the main loop has looked at every feed.
    static const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

void feed(Feed& into, const char* bytes, int size) {
    {
        std::lock_guard<std::mutex> guard(into.lock);
        into.bytes.append(bytes, size);
    }
    ::SetEvent(feedEvent());
}

void endFeed(Feed& feed) {
    {
        std::lock_guard<std::mutex> guard(feed.lock);
        feed.ended = true;
    }
    ::SetEvent(feedEvent());
}

int addFeed(std::shared_ptr<Feed> feed) { return add(Entry{std::move(feed), INVALID_HANDLE_VALUE}); }

std::shared_ptr<Feed> findFeed(int handle) {
    std::lock_guard<std::mutex> guard(tableLock);
    const auto found = table.find(handle);
    return found == table.end() ? nullptr : found->second.feed;
}

int addFile(HANDLE file) { return add(Entry{nullptr, file}); }

HANDLE findFile(int handle) {
    std::lock_guard<std::mutex> guard(tableLock);
    const auto found = table.find(handle);
    return found == table.end() ? INVALID_HANDLE_VALUE : found->second.file;
}

void removeHandle(int handle) {
    std::lock_guard<std::mutex> guard(tableLock);
    const auto found = table.find(handle);
    if (found == table.end()) return;
    if (found->second.file != INVALID_HANDLE_VALUE) ::CloseHandle(found->second.file);
    table.erase(found);
}

}  // namespace fleet_platform::win32
