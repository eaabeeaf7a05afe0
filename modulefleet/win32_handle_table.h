// The Windows backend's handles behind the seam's plain ints. A child's
// result pipe and the stop signals are both "feeds": bytes that another
// thread (a pipe's reader, the console's control handler) appends and the
// main loop takes. Every feed sets one shared event when it has something,
// so the main loop waits on a single object however many children run
// (no limit of 64 objects per wait). The record file is a file handle.
#pragma once

#include <QByteArray>

#include <windows.h>

#include <memory>
#include <mutex>
#include <vector>

namespace fleet_platform::win32 {

struct Feed {
    std::mutex lock;
    QByteArray bytes;
    bool ended = false;  // the writer is done: no more bytes will come
};

// Appends bytes, or marks the feed ended, and wakes the main loop.
void feed(Feed& into, const char* bytes, int size);
void endFeed(Feed& feed);

int addFeed(std::shared_ptr<Feed> feed);
std::shared_ptr<Feed> findFeed(int handle);
int addFile(HANDLE file);
HANDLE findFile(int handle);
// Forgets the handle (closing a file handle); the feed's writer may still
// hold the feed and ends on its own.
void removeHandle(int handle);

// The event every feed sets: reset before looking, waited on after.
HANDLE feedEvent();

}  // namespace fleet_platform::win32
