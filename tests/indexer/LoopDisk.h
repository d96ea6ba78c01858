#pragma once
// A real removable disk for tests: an ext4 image file with a label, mounted through a loop
// device. Needs root and mkfs.ext4; SkipReason() says why it cannot be had, so that a test can
// skip with that message instead of failing on machines that do not allow it.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace marl::testing {

class LoopDisk {
public:
    // Makes `<folder>disk.img` (8 MiB) with file-system label `label`.
    LoopDisk(const std::string& folder, const std::string& label) : m_image(folder + "disk.img") {
        if (::geteuid() != 0) {
            m_skip = "mounting a loop device needs root";
            return;
        }
        const std::string make =
            "truncate -s 8M '" + m_image + "' && mkfs.ext4 -q -F -L '" + label + "' '" + m_image + "' >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) m_skip = "mkfs.ext4 could not make a file system on an image file";
    }
    ~LoopDisk() { Unmount(); }
    LoopDisk(const LoopDisk&) = delete;
    LoopDisk& operator=(const LoopDisk&) = delete;

    const std::string& SkipReason() const { return m_skip; }

    // Mounts the image at `mountPoint` (made when missing); false (with SkipReason set) when the
    // system refuses loop mounts.
    bool Mount(const std::string& mountPoint) {
        std::filesystem::create_directories(mountPoint);
        const std::string mount = "mount -o loop '" + m_image + "' '" + mountPoint + "' >/dev/null 2>&1";
        if (std::system(mount.c_str()) != 0) {
            m_skip = "mount -o loop failed (no loop devices in this machine?)";
            return false;
        }
        m_mountPoint = mountPoint;
        return true;
    }
    void Unmount() {
        if (m_mountPoint.empty()) return;
        const std::string umount = "umount '" + m_mountPoint + "' >/dev/null 2>&1";
        if (std::system(umount.c_str()) != 0) std::fprintf(stderr, "could not unmount %s\n", m_mountPoint.c_str());
        m_mountPoint.clear();
    }

private:
    std::string m_image;
    std::string m_mountPoint;
    std::string m_skip;
};

}  // namespace marl::testing
