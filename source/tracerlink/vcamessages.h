#pragma once
// Cuts the bytes a VCA device sent into whole messages, one at a time, so that every message is
// handled (and a job in it saved) on its own, in order.
//
// A message runs from an FS to the next GS. Bytes before the FS are line noise and are dropped (ACK
// and NAK bytes there are separators, not noise); a message cut short by a new FS is dropped; a lone
// NAK counts only as the last byte received, for a NAK followed by more bytes was overtaken by them.
// What is kept of an unfinished message is bounded, so a device that never ends its message cannot
// fill the memory.

#include <QByteArray>

struct vcainputcut {
    enum class kind {
        none,    // no complete message (yet)
        message, // FS ... GS
        nak,     // a lone NAK, the last byte received
    };
    kind what = kind::none;
    QByteArray unit;        // the message or the NAK
    qsizetype noise = 0;    // bytes before the message's FS that were dropped
    int truncated = 0;      // messages cut short by a new FS, dropped
    qsizetype overlong = 0; // bytes of an unfinished message over the limit, dropped
};

// Takes the first complete unit from the front of buffer; noise before it, truncated messages and an
// unfinished message longer than maxmessage bytes are removed from buffer and counted. What stays in
// buffer is an unfinished message (from its FS), or nothing.
vcainputcut takevcaunit(QByteArray &buffer, qsizetype maxmessage);
