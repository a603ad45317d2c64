// The door's local side on Linux: while a remote visit runs, the sysop can
// watch it from a terminal of their own (tavrwatch) and act on it. The door
// listens on TAVR<node>.SOK in the door directory; everything sent to the
// caller goes to each watcher as well, and a watcher that attaches mid-visit
// first gets the caller's screen as it stands (a ScreenModel kept for that).
// The caller never waits for a watcher: one that falls far behind is dropped.
// At most kitsys::kMaxWatchers watch at once, and root's kMaxRootWatchers
// besides; a C from a watcher within a
// second of the last chat's end starts no chat, so no watcher can have the
// caller's screen drawn again over and over.
//
// The kit calls these; they do nothing in local play or without a socket.
#pragma once

#include <string>

// The socket's file name for `node`: "TAVR<node>.SOK".
std::string watch_socket_name(int node);

// Opens the node's watch socket (after door_init has opened the line).
void kit_watch_start();
// Bytes just sent to the caller.
void kit_watch_tee(const std::string& bytes);
// Between keys and in every wait: attaches new watchers, sends them the
// status line when it changed and acts on their commands (hang-up and drop
// end the process through door_exit; a chat runs here until the sysop ends
// it).
void kit_watch_service();
// Drops every watcher and removes the socket (door_exit).
void kit_watch_stop();
