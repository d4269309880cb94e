#!/usr/bin/env python3
"""A file system that forgets, at a power cut, whatever was not made durable.

Mounted with FUSE, it holds every file and directory in memory and keeps, beside what the
programs see, what the disk would hold after the power failed: a file's data as of its last
fsync or fdatasync, a directory's entries as of its last fsync. On a cut it keeps failing
every call (EIO) until told to come back; it then holds only what was durable, as a disk
does after a cut.

Commands, one per line on standard input:
  arm commit K  cut right after the K-th sync of a directory named "work" (the recorder's
                commit: its checkpoint is renamed there and acknowledged next)
  arm data K    cut right after the K-th data sync of a file in "results" (a frame's lines
                durable, its checkpoint not yet)
  arm ops K     cut right after the K-th call that changes anything
  cut           cut now
  reset         power back: what was durable, and a random prefix of each file's unsynced
                appended bytes, is what there is
  report        print "report" and the calls counted per kind since the last arm, and
                "idle S" with the seconds since the last call
  quit          unmount and exit
It prints "ready" once mounted and "cut" when a cut happens.

Usage: power_cut_fs.py MOUNTPOINT [SEED]
"""

import collections
import errno
import os
import random
import stat
import sys
import threading
import time

from fusepy import FUSE, FuseOSError, Operations  # Debian: python3-fusepy


class Node:
    counter = 1

    def __init__(self, mode):
        Node.counter += 1
        self.ino = Node.counter
        self.mode = mode
        self.mtime = time.time()
        if stat.S_ISDIR(mode):
            self.entries = {}
            self.durable_entries = {}
        else:
            self.data = bytearray()
            self.durable_data = b""

    def is_dir(self):
        return stat.S_ISDIR(self.mode)


class PowerCutFs(Operations):
    def __init__(self, seed):
        self.mutex = threading.RLock()
        self.root = Node(stat.S_IFDIR | 0o755)
        self.handles = {}  # fh -> (node, append)
        self.next_fh = 1
        self.dead = False
        self.armed = None  # (kind, remaining)
        self.random = random.Random(seed)
        # What a test asks when a cut is late: which calls came since it was armed, and when
        # the last one came.
        self.calls = collections.Counter()
        self.last_call = time.monotonic()

    def __call__(self, op, *args):
        with self.mutex:
            self.calls[op] += 1
            self.last_call = time.monotonic()
        return super().__call__(op, *args)

    # Power.
    def arm(self, kind, count):
        with self.mutex:
            self.armed = [kind, count]
            self.calls.clear()

    def report(self):
        with self.mutex:
            kinds = " ".join(f"{op}={n}" for op, n in sorted(self.calls.items()))
            return f"report {kinds}\nidle {time.monotonic() - self.last_call:.1f}"

    def count(self, kind):
        self.calls[kind] += 1
        if self.armed and self.armed[0] == kind:
            self.armed[1] -= 1
            if self.armed[1] <= 0:
                self.armed = None
                self.dead = True
                print("cut", flush=True)

    def reset(self):
        with self.mutex:
            def restore(node):
                node.entries = dict(node.durable_entries)
                for child in node.entries.values():
                    if child.is_dir():
                        restore(child)
                    else:
                        child.data = bytearray(child.durable_data + self.torn_tail(child))
            restore(self.root)
            self.handles.clear()
            self.armed = None
            self.dead = False

    def torn_tail(self, node):
        # Blocks written after the last sync may or may not have reached the disk; of bytes
        # appended, a prefix survives. A file rewritten since keeps only its durable data.
        durable = node.durable_data
        if len(node.data) <= len(durable) or node.data[:len(durable)] != durable:
            return b""
        tail = node.data[len(durable):]
        return bytes(tail[:self.random.randint(0, len(tail))])

    def alive(self):
        if self.dead:
            raise FuseOSError(errno.EIO)

    def changed(self):
        self.count("ops")

    # Paths.
    def find(self, path):
        node = self.root
        for part in [p for p in path.split("/") if p]:
            if not node.is_dir() or part not in node.entries:
                raise FuseOSError(errno.ENOENT)
            node = node.entries[part]
        return node

    def parent(self, path):
        head, name = os.path.split(path.rstrip("/"))
        node = self.find(head or "/")
        if not node.is_dir():
            raise FuseOSError(errno.ENOTDIR)
        return node, name

    # Operations.
    def getattr(self, path, fh=None):
        with self.mutex:
            self.alive()
            node = self.find(path)
            size = 4096 if node.is_dir() else len(node.data)
            return dict(st_mode=node.mode, st_ino=node.ino, st_nlink=2 if node.is_dir() else 1,
                        st_size=size, st_mtime=node.mtime, st_atime=node.mtime,
                        st_ctime=node.mtime, st_uid=os.getuid(), st_gid=os.getgid())

    def readdir(self, path, fh):
        with self.mutex:
            self.alive()
            return [".", ".."] + list(self.find(path).entries)

    def mkdir(self, path, mode):
        with self.mutex:
            self.alive()
            parent, name = self.parent(path)
            if name in parent.entries:
                raise FuseOSError(errno.EEXIST)
            parent.entries[name] = Node(stat.S_IFDIR | mode)
            self.changed()

    def rmdir(self, path):
        with self.mutex:
            self.alive()
            parent, name = self.parent(path)
            node = self.find(path)
            if node.entries:
                raise FuseOSError(errno.ENOTEMPTY)
            del parent.entries[name]
            self.changed()

    def opened(self, node, flags):
        fh = self.next_fh
        self.next_fh += 1
        self.handles[fh] = (node, bool(flags & os.O_APPEND))
        return fh

    def create(self, path, mode, fi=None):
        with self.mutex:
            self.alive()
            parent, name = self.parent(path)
            node = parent.entries.get(name)
            if node is None:
                node = Node(stat.S_IFREG | mode)
                parent.entries[name] = node
            else:
                node.data = bytearray()
            self.changed()
            flags = fi.flags if fi is not None and hasattr(fi, "flags") else os.O_WRONLY
            return self.opened(node, flags)

    def open(self, path, flags):
        with self.mutex:
            self.alive()
            node = self.find(path)
            if flags & os.O_TRUNC:
                node.data = bytearray()
                self.changed()
            return self.opened(node, flags)

    def opendir(self, path):
        with self.mutex:
            self.alive()
            self.find(path)
            return 0

    def read(self, path, size, offset, fh):
        with self.mutex:
            self.alive()
            node = self.handles[fh][0] if fh in self.handles else self.find(path)
            return bytes(node.data[offset:offset + size])

    def write(self, path, data, offset, fh):
        with self.mutex:
            self.alive()
            node, append = self.handles[fh] if fh in self.handles else (self.find(path), False)
            if append:
                offset = len(node.data)
            if offset > len(node.data):
                node.data.extend(b"\0" * (offset - len(node.data)))
            node.data[offset:offset + len(data)] = data
            node.mtime = time.time()
            self.changed()
            return len(data)

    def truncate(self, path, length, fh=None):
        with self.mutex:
            self.alive()
            node = self.find(path)
            if length < len(node.data):
                del node.data[length:]
            else:
                node.data.extend(b"\0" * (length - len(node.data)))
            self.changed()

    def unlink(self, path):
        with self.mutex:
            self.alive()
            parent, name = self.parent(path)
            self.find(path)
            del parent.entries[name]
            self.changed()

    def rename(self, old, new):
        with self.mutex:
            self.alive()
            old_parent, old_name = self.parent(old)
            new_parent, new_name = self.parent(new)
            node = self.find(old)
            del old_parent.entries[old_name]
            new_parent.entries[new_name] = node
            self.changed()

    def fsync(self, path, datasync, fh):
        with self.mutex:
            self.alive()
            node = self.handles[fh][0] if fh in self.handles else self.find(path)
            node.durable_data = bytes(node.data)
            self.changed()
            if "/results/" in path:
                self.count("data")

    def fsyncdir(self, path, datasync, fh):
        with self.mutex:
            self.alive()
            node = self.find(path)
            node.durable_entries = dict(node.entries)
            self.changed()
            if os.path.basename(path.rstrip("/")) == "work":
                self.count("commit")

    def release(self, path, fh):
        with self.mutex:
            self.handles.pop(fh, None)
            return 0

    def flush(self, path, fh):
        with self.mutex:
            self.alive()
            return 0

    def chmod(self, path, mode):
        with self.mutex:
            self.alive()
            return 0

    def chown(self, path, uid, gid):
        with self.mutex:
            self.alive()
            return 0

    def utimens(self, path, times=None):
        with self.mutex:
            self.alive()
            self.find(path).mtime = time.time()
            return 0

    def access(self, path, amode):
        with self.mutex:
            self.alive()
            self.find(path)
            return 0

    def statfs(self, path):
        return dict(f_bsize=4096, f_frsize=4096, f_blocks=1 << 20, f_bfree=1 << 19,
                    f_bavail=1 << 19, f_files=1 << 16, f_ffree=1 << 15, f_namemax=255)


def commands(fs, mountpoint):
    for line in sys.stdin:
        words = line.split()
        if words[:1] == ["arm"] and len(words) == 3:
            fs.arm(words[1], int(words[2]))
        elif words == ["cut"]:
            fs.arm("now", 0)
            with fs.mutex:
                fs.count("now")
        elif words == ["reset"]:
            fs.reset()
            print("reset", flush=True)
        elif words == ["report"]:
            print(fs.report(), flush=True)
        elif words == ["quit"]:
            break
    os.system("fusermount -u " + mountpoint + " 2>/dev/null || umount " + mountpoint)


def main():
    mountpoint = sys.argv[1]
    fs = PowerCutFs(int(sys.argv[2]) if len(sys.argv) > 2 else 1)
    threading.Thread(target=commands, args=(fs, mountpoint), daemon=True).start()

    def announce():
        # Ready once the mount answers, however long the machine takes; the test gives up.
        while not os.path.ismount(mountpoint):
            time.sleep(0.02)
        print("ready", flush=True)
    threading.Thread(target=announce, daemon=True).start()
    FUSE(fs, mountpoint, foreground=True, nothreads=False, direct_io=True, use_ino=True,
         attr_timeout=0, entry_timeout=0, negative_timeout=0)


if __name__ == "__main__":
    main()
