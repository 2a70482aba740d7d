#pragma once

// One user-interface language: its name and its table of (Chinese source, translation)
// pairs, ended by an entry whose source is null. A null table means "no translations".
struct lang_entry {
    const char* source_text;
    const char* translated_text;
};

struct lang_record {
    const char* lang_name;
    const lang_entry* lang_entries;
};

// The built-in list: "en" then "zh-cn", ended by a record with a null name.
const lang_record* lang_builtin_list();

// Registers a list (ended by a record with a null name); the first language becomes current.
// Returns 0, or -1 when the list is null or empty.
int lang_register(const lang_record* list);

// Forgets the registered list, as at start: tr gives every source text back.
void lang_reset();

// Makes the named language current; returns 0, or -1 (the current language stays).
int lang_select(const char* name);

// Name of the current language, or "" when none is registered.
const char* lang_current();

// The text of `source` in the current language, or `source` itself. Never null for a
// non-null argument; the result must not be modified.
const char* tr(const char* source);
