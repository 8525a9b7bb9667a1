"""Files written whole: under a temporary name beside their place, renamed
when complete, so that a file is either its old self or its new one, never
a part; made with the modes the umask leaves, as the programs' files are."""

import os
import secrets

# Marks the temporary names: "." + the final name + PARTIAL + a random part.
PARTIAL = ".partial-"


def create_unique(folder, name, create):
    """Makes a new entry for `name` in `folder` with `create` (os.mkdir, or
    create_file) under a temporary name, and returns its path."""
    while True:
        path = os.path.join(folder, "." + name + PARTIAL + secrets.token_hex(6))
        try:
            create(path)
            return path
        except FileExistsError:
            continue


def create_file(path):
    """A new empty file; FileExistsError when the name is taken."""
    os.close(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL | getattr(os, "O_CLOEXEC", 0), 0o666))


def write_whole(path, data):
    """Writes `data` (bytes) as the file `path`, replacing what is there
    only once all of it is written."""
    temporary = create_unique(os.path.dirname(os.path.abspath(path)), os.path.basename(path), create_file)
    try:
        with open(temporary, "wb") as f:
            f.write(data)
        os.replace(temporary, path)
    except BaseException:
        if os.path.lexists(temporary):
            os.unlink(temporary)
        raise
