// SPDX-License-Identifier: GPL-3.0-or-later
#include "os/Acl.h"
#include "os/System.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/xattr.h>

namespace store::acl {

namespace {

// Reads, writes and removes the POSIX access list of an open file through its extended attribute,
// and works out the list a file needs when its owner or group changes. access() decodes the
// attribute's little-endian bytes into a List, which forNewOwner() can rework and setAccess()
// encodes again. narrowestMode() reduces a list to plain permission bits.
constexpr char kAccess[] = "system.posix_acl_access";
constexpr char kDefault[] = "system.posix_acl_default";
constexpr std::uint32_t kVersion = 2;
constexpr std::size_t kEntryBytes = 8;

std::uint32_t le32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

void putLe32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back((unsigned char)(v >> (8 * i)));
}

void putLe16(std::vector<unsigned char>& out, std::uint16_t v) {
    out.push_back((unsigned char)(v & 0xff));
    out.push_back((unsigned char)(v >> 8));
}

std::optional<List> decode(const std::vector<unsigned char>& bytes) {
    // A 4-byte version header is followed by 8-byte entries, so 28 bytes hold three entries; any
    // other shape or version is refused whole.
    if (bytes.size() < 4 || (bytes.size() - 4) % kEntryBytes != 0 || le32(bytes.data()) != kVersion)
        return std::nullopt;
    List list;
    for (std::size_t at = 4; at < bytes.size(); at += kEntryBytes) {
        const unsigned char* p = bytes.data() + at;
        list.push_back(
            {std::uint16_t(p[0] | p[1] << 8), std::uint16_t(p[2] | p[3] << 8), le32(p + 4)});
    }
    return list;
}

// An id of -1 matches the first entry with the tag, whatever its id.
const Entry* find(const List& list, std::uint16_t tag, std::uint32_t id = std::uint32_t(-1)) {
    for (const Entry& e : list)
        if (e.tag == tag && (id == std::uint32_t(-1) || e.id == id))
            return &e;
    return nullptr;
}

} // namespace

// An empty result with *error at 0 means that the file has no list or its file system doesn't
// support them; a nonzero *error means that the list could not be read or decoded.
std::optional<List> access(int fd, int* error) {
    *error = 0;
    std::vector<unsigned char> bytes(4 + 32 * kEntryBytes);
    for (;;) {
        const ssize_t n = os::fgetxattr(fd, kAccess, bytes.data(), bytes.size());
        if (n >= 0) {
            bytes.resize(std::size_t(n));
            break;
        }
        // The list outgrew the buffer: ask for its size, add room for one more entry and try
        // again, in a loop because the list may grow between the two calls.
        if (errno == ERANGE) {
            const ssize_t size = os::fgetxattr(fd, kAccess, nullptr, 0);
            if (size < 0) {
                *error = errno;
                return std::nullopt;
            }
            bytes.resize(std::size_t(size) + kEntryBytes);
            continue;
        }
        if (errno != ENODATA && errno != ENOTSUP)
            *error = errno;
        return std::nullopt;
    }
    std::optional<List> list = decode(bytes);
    if (!list)
        *error = EINVAL;
    return list;
}

bool setAccess(int fd, List list) {
    // The kernel takes the entries ordered by tag, then by id.
    std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
        return a.tag != b.tag ? a.tag < b.tag : a.id < b.id;
    });
    std::vector<unsigned char> bytes;
    putLe32(bytes, kVersion);
    for (const Entry& e : list) {
        putLe16(bytes, e.tag);
        putLe16(bytes, e.perm);
        // Only named users and groups carry an id; the other tags are written with the undefined
        // id, -1.
        putLe32(bytes, e.tag == User || e.tag == Group ? e.id : std::uint32_t(-1));
    }
    return os::fsetxattr(fd, kAccess, bytes.data(), bytes.size(), 0) == 0;
}

bool removeAccess(int fd) {
    // Having no list to remove counts as success.
    return os::fremovexattr(fd, kAccess) == 0 || errno == ENODATA || errno == ENOTSUP;
}

bool hasDefault(const char* folder) {
    return os::getxattr(folder, kDefault, nullptr, 0) > 0;
}

// The group bits are the owning group's rights cut by the mask, since the mask alone could give
// that group more than it had. Owner 6, group 6, mask 4 and other 0 give 0640. An absent entry
// grants nothing.
mode_t narrowestMode(const List& list) {
    const auto perm = [&](std::uint16_t tag) {
        const Entry* e = find(list, tag);
        return e ? mode_t(e->perm & 7) : mode_t(0);
    };
    const mode_t group = find(list, Mask) ? perm(GroupObj) & perm(Mask) : perm(GroupObj);
    return perm(UserObj) << 6 | group << 3 | perm(Other);
}

List forNewOwner(const List& old, uid_t oldOwner, gid_t oldGroup, uid_t newOwner, gid_t newGroup,
                 const std::vector<gid_t>& newOwnerGroups) {
    const Entry* mask = find(old, Mask);
    const auto perm = [](const Entry* e) { return e ? e->perm : std::uint16_t(0); };
    // The mask limits named users and all groups, but not the owner or others, so those two are
    // read without it.
    const auto masked = [&](std::uint16_t p) { return mask ? std::uint16_t(p & mask->perm) : p; };
    const std::uint16_t other = perm(find(old, Other));

    // What the new owner could do before: as owner, as a named user, through its groups, or as
    // one of the others.
    std::uint16_t ownerPerm = other;
    if (newOwner == oldOwner) {
        ownerPerm = perm(find(old, UserObj));
    } else if (const Entry* named = find(old, User, newOwner)) {
        ownerPerm = masked(named->perm);
    } else {
        // Rights of all matching groups are joined before masking: 4 and 2 under a mask of 4 leave
        // 4. One match is enough to rule out the rights of others, even if the groups grant
        // nothing.
        bool inAGroup = false;
        std::uint16_t groups = 0;
        for (const gid_t g : newOwnerGroups) {
            const Entry* e = g == oldGroup ? find(old, GroupObj) : find(old, Group, g);
            if (e) {
                inAGroup = true;
                groups |= e->perm;
            }
        }
        if (inAGroup)
            ownerPerm = masked(groups);
    }

    List list{{UserObj, ownerPerm}, {Other, other}};
    // The new owner's named entry is dropped because its rights now sit in the owner entry, and
    // the old owner's because a second entry for the same id would clash with the one added below.
    for (const Entry& e : old)
        if (e.tag == User && e.id != newOwner && e.id != oldOwner)
            list.push_back(e);
    if (newOwner != oldOwner)
        list.push_back({User, perm(find(old, UserObj)), oldOwner});

    if (newGroup == oldGroup) {
        list.push_back({GroupObj, perm(find(old, GroupObj))});
    } else {
        // A new owning group keeps the bits of its named entry, or gets those of others if it had
        // none; the old group becomes a named entry.
        const Entry* named = find(old, Group, newGroup);
        list.push_back({GroupObj, named ? named->perm : other});
        list.push_back({Group, perm(find(old, GroupObj)), oldGroup});
    }
    for (const Entry& e : old)
        if (e.tag == Group && e.id != newGroup && e.id != oldGroup)
            list.push_back(e);

    // Named entries require a mask. An existing one is kept; otherwise the union of the entries it
    // governs is used, so that it takes nothing away: a former owner with 6 and a group with 4
    // give 6.
    std::uint16_t groupClass = 0;
    for (const Entry& e : list)
        if (e.tag == User || e.tag == Group || e.tag == GroupObj)
            groupClass |= e.perm;
    list.push_back({Mask, mask ? mask->perm : groupClass});
    return list;
}

} // namespace store::acl
