#pragma once
// The settings store: a tree of keys holding named values, kept in files under
// the user's configuration folder.
//
// Three roots exist: the current user, the local machine and the class
// registrations. None of them is system-wide: all three live in the user's own
// configuration folder, one file per root. The folder is <prefix>_CONFIG_HOME
// when that variable is set, otherwise $XDG_CONFIG_HOME/<folder>, otherwise
// ~/.config/<folder>, with the prefix and folder the program gave (desktop/product.h).
//
// Every change is written at once and atomically: the whole root file is
// written to a temporary file in the same folder, flushed to disk and renamed
// over the old file, so a write cut short leaves the previous store readable.
// Each operation reads the file afresh, so two handles (or two processes) see
// each other's changes. Key and value names compare without regard to case.
#include <cstdint>
#include <string>

namespace desktop {

class RegistryKey;
using HKEY = RegistryKey*;

// The predefined roots. They are never closed.
extern HKEY const HKEY_CURRENT_USER;
extern HKEY const HKEY_LOCAL_MACHINE;
extern HKEY const HKEY_CLASSES_ROOT;

// Result codes of the store operations.
enum RegistryResult : long {
    kRegOk = 0,
    kRegNotFound = 2,           // key or value does not exist
    kRegAccessDenied = 5,       // the configuration folder cannot be made
    kRegInvalidHandle = 6,      // null, closed or unknown key handle
    kRegInvalidParameter = 87,  // missing argument or a value too large
    kRegMoreData = 234,         // the buffer is too small; the size holds the real size
    kRegCannotWrite = 1013,     // the store file could not be written
};

// Value types.
enum RegistryType : std::uint32_t {
    kRegNone = 0,
    kRegString = 1,  // text with its terminating zero
    kRegBinary = 3,  // raw bytes
    kRegDword = 4,   // 32-bit little-endian number
};

// Largest value accepted (bytes).
inline constexpr std::uint32_t kRegMaxValueSize = 16u * 1024u * 1024u;

// Opens the key 'subKey' (backslash-separated path below 'parent'), creating
// it and any missing parent keys. 'created' (optional) tells whether the key
// was new. A null or empty subKey opens the parent itself.
long regCreateKey(HKEY parent, const char* subKey, HKEY* result, bool* created = nullptr);

// Opens an existing key; kRegNotFound when it does not exist.
long regOpenKey(HKEY parent, const char* subKey, HKEY* result);

// Closes a key opened by regCreateKey or regOpenKey. Closing a root does nothing.
long regCloseKey(HKEY key);

// Reads a value. A null or empty name is the key's default value.
// 'type' (optional) receives the type. 'size' is in: the buffer size, out: the
// value's size. With a null 'data' only type and size are reported. A buffer
// smaller than the value gets nothing and kRegMoreData, with the real size.
long regQueryValue(HKEY key, const char* name, std::uint32_t* type, void* data, std::uint32_t* size);

// Writes a value (replacing one of the same name). A null or empty name is the
// key's default value.
long regSetValue(HKEY key, const char* name, std::uint32_t type, const void* data, std::uint32_t size);

// Convenience: writes a string value (with its terminating zero).
long regSetString(HKEY key, const char* name, const std::string& text);

// The folder that holds the store files (created on first write).
std::string registryFolder();

// The key of the local-machine root that holds the registration the user
// entered: the string values "RegisteredOwner" and "RegisteredOrganization".
inline constexpr const char* kRegistrationKey = "SOFTWARE\\CurrentVersion";

// The registered owner and organisation as the user entered them in the
// store; empty when they were never given.  Nothing else (no account name,
// no environment) stands in for them.
std::string registeredOwner();
std::string registeredOrganization();

}  // namespace desktop
