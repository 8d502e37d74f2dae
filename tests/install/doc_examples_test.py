#!/usr/bin/env python3
"""The example command lines of README.md and of both manual pages are valid
shell, and the shell hands the program exactly the words that the text
shows, without their quotes.

An example is a line of a code block (README: indented by four blanks or
more, after an optional "$ " prompt; manual pages: between .nf and .fi), an
inline code span of README, or a .B/.BR/.RB line of a manual page, in which
velmor or velmor-ru (also build/velmor, a path to it, or after env) is
called. Each line is checked with sh -n; then the words of each call are
expanded by sh in an empty directory that holds files named as the
wildcards of DOS masks would match (tmp, x, c~, ab~, ~1a), with the program
replaced by a function that prints its arguments, and compared with the
words as written, quotes removed. So a bare /' or /" fails sh -n, a bare
??? becomes tmp, and a bare $$$ becomes the shell's process number.

Usage: doc_examples_test.py SOURCEDIR
"""
import os
import re
import subprocess
import sys
import tempfile

PROGRAM = re.compile(r"^(?:(?:\S*/)?(?:build|bin)/)?velmor(?:-ru)?$")
OPERATORS = ("&&", "||", ";;", ">>", "<<", "&", "|", ";", "<", ">", "(", ")")
REDIRECTIONS = (">", ">>", "<", "<<")
CALLED = re.compile(r"(^|[\s;&|(])(\S*/)?velmor(-ru)?(\s|$)")


class ShellSyntax(Exception):
    pass


def tokens(line):
    """Splits a command line as sh does before expansion. Gives (raw,
    literal, operator) for each token: raw is the text as written, literal
    the text with its quotes removed and nothing expanded."""
    out = []
    i, n = 0, len(line)
    while i < n:
        c = line[i]
        if c in " \t":
            i += 1
            continue
        if c == "#":
            break
        op = next((o for o in OPERATORS if line.startswith(o, i)), None)
        if op:
            out.append((op, op, True))
            i += len(op)
            continue
        start, literal = i, []
        while i < n and line[i] not in " \t" and not any(
                line.startswith(o, i) for o in OPERATORS):
            c = line[i]
            if c == "'":
                end = line.find("'", i + 1)
                if end < 0:
                    raise ShellSyntax("unclosed single quote")
                literal.append(line[i + 1:end])
                i = end + 1
            elif c == '"':
                i += 1
                while i < n and line[i] != '"':
                    if line[i] == "\\" and i + 1 < n and line[i + 1] in '"\\$`':
                        i += 1
                    literal.append(line[i])
                    i += 1
                if i >= n:
                    raise ShellSyntax("unclosed double quote")
                i += 1
            elif c == "\\" and i + 1 < n:
                literal.append(line[i + 1])
                i += 2
            else:
                literal.append(c)
                i += 1
        out.append((line[start:i], "".join(literal), False))
    return out


def calls(line):
    """The calls of the program in a command line: lists of (raw, literal)
    of its arguments, redirections left out."""
    found, command = [], []
    for tok in tokens(line) + [(";", ";", True)]:
        if tok[2] and tok[0] not in REDIRECTIONS:
            words = [t for t in command]
            while words and not words[0][2] and (
                    re.match(r"^[A-Za-z_][A-Za-z0-9_]*=", words[0][1]) or
                    words[0][1] == "env"):
                words.pop(0)
            if words and not words[0][2] and PROGRAM.match(words[0][1]):
                args, skip = [], False
                for t in words[1:]:
                    if skip:
                        skip = False
                    elif t[2]:
                        skip = True
                    else:
                        args.append((t[0], t[1]))
                found.append(args)
            command = []
        else:
            command.append(tok)
    return found


def unroff(text):
    for escape, plain in (("\\(aq", "'"), ("\\(dq", '"'), ("\\-", "-"),
                          ("\\e", "\\"), ("\\&", ""), ("\\(em", "-"),
                          ("\\(en", "-"), ("\\ ", " ")):
        text = text.replace(escape, plain)
    return re.sub(r"\\f[BIRP]", "", text)


def roff_arguments(text):
    args, i = [], 0
    while i < len(text):
        if text[i] == " ":
            i += 1
        elif text[i] == '"':
            end = text.find('"', i + 1)
            end = len(text) if end < 0 else end
            args.append(text[i + 1:end])
            i = end + 1
        else:
            end = text.find(" ", i)
            end = len(text) if end < 0 else end
            args.append(text[i:end])
            i = end
    return args


def readme_examples(path):
    examples = []
    in_block = False
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        line = line.rstrip("\n")
        if line.startswith("    ") and (in_block or not line.strip() == ""):
            text = line.strip()
            if text.startswith("$ "):
                text = text[2:]
            examples.append((number, text))
            in_block = True
            continue
        in_block = False
        for span in re.findall(r"`([^`]+)`", line):
            examples.append((number, span))
    return examples


def man_examples(path):
    examples = []
    in_block = False
    for number, line in enumerate(open(path, encoding="utf-8"), 1):
        line = line.rstrip("\n")
        if line.startswith(".nf"):
            in_block = True
        elif line.startswith(".fi"):
            in_block = False
        elif in_block and not line.startswith("."):
            examples.append((number, unroff(line)))
        elif re.match(r"^\.(B|BR|RB|I|IR|RI)\s", line):
            macro, _, rest = line.partition(" ")
            if macro == ".B":
                examples.append((number, unroff(" ".join(roff_arguments(rest)))))
            else:
                for arg in roff_arguments(rest):
                    examples.append((number, unroff(arg)))
    return examples


def expand(raw_args, scratch):
    script = ('show() { for a do printf "%s\\0" "$a"; done; }\n'
              "show " + " ".join(raw_args) + "\n")
    result = subprocess.run(["sh", "-c", script], cwd=scratch,
                            env={"PATH": "/usr/bin:/bin",
                                 "HOME": os.path.join(scratch, "home")},
                            capture_output=True, text=True, timeout=10)
    return result.stdout.split("\0")[:-1]


def main():
    source = sys.argv[1]
    failures, checked = [], 0
    documents = [("README.md", readme_examples)] + [
        (os.path.join("doc", page), man_examples)
        for page in ("velmor.1", "velmor-ru.1")]
    with tempfile.TemporaryDirectory(prefix="velmor-doc-") as scratch:
        for name in ("tmp", "x", "c~", "ab~", "~1a"):
            open(os.path.join(scratch, name), "w").close()
        for document, extract in documents:
            for number, text in extract(os.path.join(source, document)):
                where = f"{document}:{number}: {text}"
                try:
                    found = calls(text)
                except ShellSyntax as error:
                    if CALLED.search(text):
                        syntax = subprocess.run(["sh", "-n", "-c", text],
                                                capture_output=True, text=True)
                        failures.append(f"{where}\n    sh -n: " + (
                            syntax.stderr.strip() or str(error)))
                    continue
                if not found:
                    continue
                checked += 1
                syntax = subprocess.run(["sh", "-n", "-c", text],
                                        capture_output=True, text=True)
                if syntax.returncode != 0:
                    failures.append(f"{where}\n    sh -n: {syntax.stderr.strip()}")
                    continue
                for args in found:
                    wanted = [literal for _, literal in args]
                    got = expand([raw for raw, _ in args], scratch)
                    if got != wanted:
                        failures.append(f"{where}\n    written {wanted}, "
                                        f"the program gets {got}")
    for failure in failures:
        print("FAIL:", failure)
    if checked < 20:
        failures.append("too few examples found")
        print(f"FAIL: only {checked} example command lines were found")
    if not failures:
        print(f"{checked} example command lines reach the program as written")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
