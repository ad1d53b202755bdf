// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// POSIX access control lists read and written through their extended attributes
// (system.posix_acl_access and system.posix_acl_default), so no library is needed.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace store::acl {

enum Tag : std::uint16_t {
    UserObj = 0x01,
    User = 0x02,
    GroupObj = 0x04,
    Group = 0x08,
    Mask = 0x10,
    Other = 0x20,
};

struct Entry {
    std::uint16_t tag = 0;
    std::uint16_t perm = 0; // 4 read, 2 write, 1 execute
    std::uint32_t id = std::uint32_t(-1);

    bool operator==(const Entry&) const = default;
};

using List = std::vector<Entry>;

// The file's access ACL; nullopt when it has none beyond its permission bits (or the file
// system has no ACLs). `error` gets errno when reading fails for another reason, else 0.
std::optional<List> access(int fd, int* error);
// Sets the file's access ACL (which also sets its permission bits); false with errno on failure.
bool setAccess(int fd, List list);
// Removes the file's access ACL, leaving its permission bits; true if there was none.
bool removeAccess(int fd);
// Whether a folder has a default ACL that new files in it inherit.
bool hasDefault(const char* folder);

// Permission bits that give the owner, the owning group and the others no more than `list`
// gives them (the group's entry limited by the mask); named entries have no place in them.
mode_t narrowestMode(const List& list);

// The same access for every user and group after a file owned by `oldOwner` and `oldGroup`
// passes to `newOwner` and `newGroup`: the old owner and group get named entries with what
// they had, the new owner and group take what they had before as named entries (or as
// others). `newOwnerGroups` are the new owner's groups, for its access before.
List forNewOwner(const List& old, uid_t oldOwner, gid_t oldGroup, uid_t newOwner, gid_t newGroup,
                 const std::vector<gid_t>& newOwnerGroups);

} // namespace store::acl
