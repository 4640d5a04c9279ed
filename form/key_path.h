// Marks the functions that every typed key runs through, from the wait for it to its echo. The
// compiler puts them in one section, which the linker lays out in one place (with lld, first of
// the code, as form/link_order.txt names them), so that a key after a pause touches a page or two
// of the form's code instead of one in each part of the program.
// From the first key on, the read that takes a key is its wait: the waits in ppoll (for the first
// key, for output, for an input that does not block) are not on the path.
#pragma once

#define QOR_KEY_PATH [[gnu::hot]]

// Marks the first of the data that a key reads and writes, where the linker lays the data out in
// the order of form/link_order.txt: that variable starts a page, and the rest of a key's state
// follows it on the same page, wherever the data before it ends. Elsewhere the state stays where
// its objects put it.
#ifdef QOR_LINKED_IN_ORDER
#define QOR_KEY_STATE_START alignas(4096)
#else
#define QOR_KEY_STATE_START
#endif
