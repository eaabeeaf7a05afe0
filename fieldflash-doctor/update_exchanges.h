// How many stop-and-wait exchanges a full panel update makes, from the
// sizes of its transfers: each exchange sends a frame and waits for the
// short reply before the next, so any delay in passing a reply on is paid
// once per exchange.
#pragma once

// The largest image body, in flash pages.
constexpr unsigned kPanelImagePages = 0x6E000 / 4096;
// Per page: its data packets, then its write command (erases come on top,
// a few per image).
constexpr unsigned kPanelExchangesPerPage = 69 + 1;
// The frames of the image's extension.
constexpr unsigned kPanelExtensionFrames = 1284;
constexpr unsigned kPanelUpdateExchanges = kPanelImagePages * kPanelExchangesPerPage + kPanelExtensionFrames;
