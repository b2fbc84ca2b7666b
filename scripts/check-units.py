#!/usr/bin/env python3
"""check-units.py BUILD [JOBS]: what compiling a few sources to a unit can hide.

BUILD is a build folder configured with the targets in units (ZEM_UNITY /
ZEM_UNITY_TESTS; CI's build-asan/) and built: the unit objects are read,
and where one is missing the check says so and fails. Compiled a few
sources to a unit (which halves that build), two faults pass that break
the build that compiles file by file (scripts/build.sh), or change what
the code does:

1. A source that compiles only after a neighbour in its unit: an include it
   lacks, a neighbour's `using`, a neighbour's helper. Every source of the
   test programs' units is compiled once more on its own here
   (-fsyntax-only), with the unit's own command and precompiled header, so
   it fails as it would alone. (The library, the tools and the programs are
   compiled file by file in CI's gcc stage.)

2. A function that a neighbour's call picks up instead of the one it
   meant: two definitions of one name in one unit are a redefinition
   error, but two overloads of it are not, and which sources share a unit
   follows the order of the file names. So, test program by test program
   (the updater's build of each):
   - a free function at file scope (in an anonymous namespace, or static)
     that one source defines may not share its name with a function that
     another source of the target calls (unqualified, or qualified with the
     function's namespace), unless that source defines the very same one;
   - a function that one source brings in with a `using` at file scope (a
     using-declaration, or a using-directive: the functions of its
     namespace, as the first source that writes it sees them) may not share
     its name with a function that another source calls unqualified, unless
     that source writes a `using` of the same itself (at any scope).
   The target's sources may then be grouped in any way.

   Calls are read from the sources' text, without comments and strings: a
   name followed by its arguments, also with template arguments written
   out, nested to any depth (Make<int>(5),
   Make<std::vector<std::pair<int, int>>>({})). Not read as calls: member
   calls (a.Make(), p->Make()), operators, and a function's own definition
   (its parameters followed by its body, after a trailing return type or
   `noexcept` if any); a declaration without a body does read as one.

   The functions of the test programs' anonymous namespaces are read from
   the syntax tree of each source compiled on its own (clang's -ast-dump,
   filtered to them), by the file their name is written in, so every one
   counts, also one that never becomes code: a constexpr function that only
   constant expressions use, a consteval one, a template, one that nothing
   calls. A `static` function is read from the unit objects (placed by
   their line tables), so it counts only where something calls it at run
   time.

   The library's targets, devsim and the programs, which are unity-built
   too, are not checked for this: in this build each function of a unit
   object sits in a section of its own, so its source cannot be told from
   the object, and reading each library source's syntax tree would add
   minutes to the run.

Each run first checks the script itself on small fixtures (how calls are
read, a missing unit object), in well under a second;
`check-units.py --self-check` runs only that.
"""
import collections
import concurrent.futures
import contextlib
import io
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

ANON = "(anonymous namespace)"


def units(build):
    """(target, unit command, sources of the unit, whether it is a test
    program's) for every target built in units: the library's, the tools',
    the programs' and the test programs'."""
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    for e in entries:
        m = re.search(r"/CMakeFiles/(\w+)\.dir/Unity/unity_\d+_cxx\.cxx$", e["file"])
        if not m or m.group(1).endswith("_configurator"):
            continue
        with open(e["file"]) as f:
            sources = re.findall(r'^#include "(.*\.cpp)"$', f.read(), re.M)
        yield m.group(1), e, sources, "/tests/CMakeFiles/" in e["file"]


def dump(entry, source, what):
    """(status, errors, dump) of source compiled with the unit's own command
    in place of the unit (the unit itself when source is the unit), without
    code generation, the declarations whose qualified name holds `what`
    dumped on the way."""
    args = shlex.split(entry["command"])
    unit = entry["file"]
    args = [source if a == unit else a for a in args]
    i = args.index("-o")
    del args[i:i + 2]
    args[1:1] = ["-fsyntax-only", "-Xclang", "-ast-dump", "-Xclang", "-ast-dump-filter", "-Xclang", what]
    r = subprocess.run(args, cwd=entry["directory"], capture_output=True, text=True)
    return r.returncode, r.stderr, r.stdout


def compile_alone(target, entry, source):
    """A test source compiled on its own: the functions of anonymous
    namespaces it declares."""
    rc, errors, text = dump(entry, source, ANON)
    return target, source, rc, errors, anonymous_functions(text) if rc == 0 else {}


def split_top(text, sep):
    """Splits text at sep where no <>, () or [] is open."""
    parts, depth, cur, i = [], 0, "", 0
    while i < len(text):
        c = text[i]
        if c in "<([":
            depth += 1
        elif c in ">)]":
            depth -= 1
        if depth == 0 and text.startswith(sep, i):
            parts.append(cur)
            cur, i = "", i + len(sep)
            continue
        cur += c
        i += 1
    parts.append(cur)
    return parts


def parse(symbol):
    """(qualifier, name, whole) of a demangled function symbol; None when
    it is not one this check follows."""
    s = symbol.replace(ANON, "@anon")
    # Operators whose characters would read as brackets.
    s = re.sub(r"operator\s*(<<=|>>=|<=>|<<|>>|<=|>=|->\*|->|<|>|\(\)|\[\])",
               lambda m: "operator" + "".join(f"_{ord(c):x}" for c in m.group(1)), s)
    if "{" in s or s.startswith(("__", "_GLOBAL", ".")) or "(" not in s:
        return None
    # The parameter list: the first "(" outside template arguments.
    depth = 0
    for i, c in enumerate(s):
        if c == "<":
            depth += 1
        elif c == ">":
            depth -= 1
        elif c == "(" and depth == 0:
            break
    else:
        return None
    head = s[:i]
    # A template instance shows its return type first.
    words = split_top(head, " ")
    head = words[-1]
    parts = split_top(head, "::")
    name = re.sub(r"\[abi:\w+\]", "", parts[-1])
    name = name.split("<")[0]
    if "(" in "".join(parts[:-1]) or not name:
        return None
    return parts[:-1], name, s


def declared_file(line):
    """The file of the name of the declaration whose dump line this is: a
    location names its file only where it differs from the one before."""
    start = line.find(" <")
    if start < 0:
        return None
    depth, end = 0, start + 1
    for end in range(start + 1, len(line)):
        depth += {"<": 1, ">": -1}.get(line[end], 0)
        if depth == 0:
            break
    locations = line[start + 2:end].split(", ") + line[end + 1:].split()[:1]
    file = None
    for loc in locations:
        m = re.match(r"^(.+):\d+:\d+$", loc)
        if m and not loc.startswith(("line:", "col:")):
            file = m.group(1)
    return file


def anonymous_functions(dump):
    """{source: {name: (namespace, {whole})}} of the free functions that an
    anonymous namespace declares, from clang's dump filtered to them (each
    match is dumped whole after a line "Dumping <qualified name>:"), by the
    file their name is written in."""
    found = collections.defaultdict(dict)
    lines = dump.splitlines()
    for head, line in zip(lines, lines[1:]):
        if not head.startswith("Dumping ") or not head.endswith(":"):
            continue
        kind = line.split(" ", 1)[0]
        if kind not in ("FunctionDecl", "FunctionTemplateDecl"):
            continue
        qualified = head[len("Dumping "):-1]
        parts = split_top(qualified.replace(ANON, "@anon"), "::")
        name = parts[-1]
        if len(parts) < 2 or parts[-2] != "@anon" or "@anon" in parts[:-2] or name.startswith("operator"):
            continue
        ns = parts[-3] if len(parts) > 2 else ""
        if kind == "FunctionDecl":
            m = re.search(r" " + re.escape(name) + r" '([^']*)'", line)
            if not m:
                continue
            # A function of one of the file's own types (which no other
            # source can name) does not take another source's call.
            params = m.group(1)[m.group(1).find(" ("):]
            if ANON in params:
                continue
            whole = f"{qualified} '{m.group(1)}'"
        else:
            whole = f"template {qualified}"
        file = declared_file(line)
        if file:
            found[file].setdefault(name, (ns, set()))[1].add(whole)
    return found


def file_scope_functions(obj, anonymous):
    """{source: {name: (namespace, {whole})}} of the free functions at file
    scope outside anonymous namespaces (static ones), and with anonymous
    those of anonymous namespaces too, that the unit object defines, by the
    source its line table gives (a function of a header counts for the
    header)."""
    out = subprocess.run(["nm", "-C", "--defined-only", obj], capture_output=True, text=True, check=True).stdout
    candidates = []
    for line in out.splitlines():
        m = re.match(r"^([0-9a-f]+)\s+t\s+(.*)$", line)
        if not m:
            continue
        address, sym = m.groups()
        p = parse(sym)
        # An operator, or a function of one of the file's own types (which
        # no other source can name), does not take another source's call.
        if not p or p[1].startswith("operator") or "@anon" in p[2][p[2].find("("):] or "$" in p[2]:
            continue
        qual, name, whole = p
        if any("<" in q for q in qual):
            continue
        # Those of the test programs' anonymous namespaces come from the
        # sources' syntax trees.
        if anonymous and "@anon" in whole and qual[-1:] == ["@anon"] and "@anon" not in qual[:-1]:
            ns = qual[-2] if len(qual) > 1 else ""
        elif "@anon" not in whole and "<" not in whole.split("(")[0] and all(q[:1].islower() for q in qual):
            ns = qual[-1] if qual else ""
        else:
            continue
        candidates.append((address, name, ns, whole))
    found = collections.defaultdict(dict)
    if not candidates:
        return found
    where = subprocess.run(["llvm-addr2line", "-e", obj], input="\n".join(c[0] for c in candidates), capture_output=True,
                           text=True, check=True).stdout.splitlines()
    for (address, name, ns, whole), line in zip(candidates, where):
        src = line.rsplit(":", 1)[0]
        found[src].setdefault(name, (ns, set()))[1].add(whole)
    return found


def code(path):
    """A source's text without comments and strings."""
    with open(path, errors="replace") as f:
        text = f.read()
    return re.sub(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', " ", text, flags=re.S)


# What may follow the closing parenthesis of a function's parameters where
# the function is defined: a qualifier, a trailing return type, then its
# body (or a function-try-block). What follows a call's arguments never
# reads so.
BODY = re.compile(r"\s*(?:(?:const|noexcept|override|final)\b(?:\s*\([^()]*\))?\s*)*"
                  r"(?:->[^;{}()]*(?:\([^;{}()]*\)[^;{}()]*)*)?(?:\{|\btry\b)")


def closing(text, i, stop=""):
    """The index after the bracket that closes the one at text[i] ("<" or
    "("), counting those nested in it; None where a character of stop comes
    first or the text ends."""
    pair = {"<": ">", "(": ")"}[text[i]]
    depth = 0
    for j in range(i, len(text)):
        c = text[j]
        if c == text[i]:
            depth += 1
        elif c == pair:
            depth -= 1
            if depth == 0:
                return j + 1
        elif c in stop:
            return None
    return None


def calls_in(text):
    """{name: {qualifier}} of the calls in a text without comments and
    strings ("" unqualified): a name followed by its arguments, also with
    template arguments written out, nested to any depth
    (Make<std::vector<std::pair<int, int>>>({})). Member calls are left
    out, and so is a function's own definition."""
    out = collections.defaultdict(set)
    for m in re.finditer(r"(?<![\w.>])(?:(\w+)::)?(\w+)\s*(?=[<(])", text):
        i = m.end()
        if text[i] == "<":
            # Template arguments, not a comparison: no statement, block,
            # parenthesis or logical operator inside.
            i = closing(text, i, ";{}()&|=")
            if i is None:
                continue
            i = re.compile(r"\s*").match(text, i).end()
            if not text.startswith("(", i):
                continue
        end = closing(text, i)
        if end is not None and BODY.match(text, end):
            continue
        out[m.group(2)].add(m.group(1) or "")
    return out


def calls(path):
    """{name: {qualifier}} of the calls in a source (see calls_in)."""
    return calls_in(code(path))


def usings_of(path):
    """The using-declarations ({name: {qualified}}) and using-directives
    ({namespace}) that a source writes: those at file scope (outside any
    function or class), which in a unit reach the sources after it, and
    those anywhere, through which its own calls may reach the same
    functions."""
    text = code(path)
    declared, directives = collections.defaultdict(set), set()
    anywhere = (collections.defaultdict(set), set())
    scopes = []  # for each open brace: does it open a namespace (or extern "C")?
    for m in re.finditer(r"\bnamespace\b[\w:\s]*\{|\bextern\s+\{|[{}]|\busing\s+(namespace\s+)?(::)?([\w:]+)\s*;", text):
        t = m.group(0)
        if t.endswith("{"):
            scopes.append(t != "{")
        elif t == "}":
            if scopes:
                scopes.pop()
        else:
            name = m.group(3)
            for d, w in [anywhere] + [(declared, directives)] * all(scopes):
                if m.group(1):
                    w.add(name)
                elif "::" in name:
                    d[name.rsplit("::", 1)[1]].add(name)
    return (declared, directives), anywhere


def namespace_functions(dump_text, namespace):
    """The names of the free functions that a namespace (as a using-directive
    writes it) declares, from clang's dump filtered to it."""
    names = set()
    last = namespace.split("::")
    lines = dump_text.splitlines()
    for head, line in zip(lines, lines[1:]):
        if not head.startswith("Dumping ") or not head.endswith(":"):
            continue
        if line.split(" ", 1)[0] not in ("FunctionDecl", "FunctionTemplateDecl"):
            continue
        parts = split_top(head[len("Dumping "):-1].replace(ANON, "@anon"), "::")
        if parts[-len(last) - 1:-1] == last and not parts[-1].startswith("operator"):
            names.add(parts[-1])
    return names


def covered(what, name, theirs):
    """Whether a source whose usings are `theirs` brings in
    what a using of `what` (a namespace, or a qualified name) brings in of
    `name` itself."""
    declared, written = theirs
    ns = what[:-len(name) - 2] if what.endswith("::" + name) else what
    return what in declared.get(name, ()) or ns in written or f"{ns}::{name}" in declared.get(name, ())


def check(build, jobs):
    """The check of a built folder; 0 when it passes."""
    todo, targets, entries, library = [], collections.defaultdict(lambda: ([], [])), {}, set()
    for target, entry, sources, test in units(build):
        # The functions of a unit object cannot be told by source where its
        # sources' functions share section-relative addresses (ASan's and
        # the fuzz instrumentation's builds put each in a section of its
        # own), so only the test programs, whose sources are read one by
        # one, are checked.
        if not test:
            continue
        objs, srcs = targets[target]
        objs.append(os.path.join(entry["directory"], shlex.split(entry["command"])[shlex.split(entry["command"]).index("-o") + 1]))
        srcs.extend(sources)
        entries.update((src, entry) for src in sources)
        if test:
            todo.extend((target, entry, src) for src in sources)
        else:
            library.add(target)
    # A target of one source (a fuzz target, a benchmark) has no neighbour.
    for target in [t for t, (_, srcs) in targets.items() if len(srcs) < 2]:
        del targets[target]
    todo = [t for t in todo if t[0] in targets]
    # The functions at file scope are read from the unit objects: a folder
    # configured but not (or not wholly) built has none to read.
    missing = sorted(o for objs, _ in targets.values() for o in objs if not os.path.isfile(o))
    if missing:
        more = f" (and {len(missing) - 1} more)" if len(missing) > 1 else ""
        print(f"check-units: no unit object {os.path.relpath(missing[0])}{more}: "
              f"build {build} first (cmake --build {build})")
        return 1
    # What a using-directive at file scope brings in: the namespace's
    # functions, as the first source that writes it sees them.
    usings = {src: usings_of(src) for srcs in (t[1] for t in targets.values()) for src in srcs}
    directives = {}
    for src, ((_, written), _) in sorted(usings.items()):
        for ns in written:
            directives.setdefault(ns, src)
    failed = 0
    anon = collections.defaultdict(list)
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        namespaces = {ns: pool.submit(dump, entries[src], src, ns + "::") for ns, src in directives.items()}
        for target, src, rc, text, found in pool.map(lambda t: compile_alone(*t), todo):
            if rc != 0:
                failed += 1
                print(f"{os.path.relpath(src)} does not compile on its own ({target}):\n{text}")
            anon[target].append(found)
        for ns, f in sorted(namespaces.items()):
            rc, text, out = f.result()
            if rc != 0:
                failed += 1
                print(f"{os.path.relpath(directives[ns])}: the functions of 'using namespace {ns}' not read:\n{text}")
            namespaces[ns] = namespace_functions(out, ns)
    clashes = 0
    for target, (objs, srcs) in sorted(targets.items()):
        defs = collections.defaultdict(dict)
        for found in [file_scope_functions(obj, target in library) for obj in objs] + anon[target]:
            for src, names in found.items():
                for name, (ns, wholes) in names.items():
                    defs[src].setdefault(name, (ns, set()))[1].update(wholes)
        used = {src: calls(src) for src in srcs}
        for src in srcs:
            for name, (ns, mine) in sorted(defs.get(src, {}).items()):
                for other in srcs:
                    if other == src or name not in used[other]:
                        continue
                    # A call qualified with another namespace does not find it.
                    if not used[other][name] & {"", ns}:
                        continue
                    theirs = defs.get(other, {}).get(name, ("", set()))[1]
                    if mine - theirs:
                        clashes += 1
                        print(f"{target}: {os.path.relpath(src)} defines at file scope "
                              f"{sorted(mine - theirs)[0].replace('@anon', ANON)}, and "
                              f"{os.path.relpath(other)} calls a '{name}' it could pick up in a unit")
        # A function that a using at file scope brings in reaches the
        # sources after it in a unit: another source's unqualified call of
        # that name could pick it up, unless that source writes the same
        # using itself (it then picks it up on its own as well).
        for src in srcs:
            declared, written = usings[src][0]
            brought = {name: (f"using {q}" for q in sorted(qs)) for name, qs in declared.items()}
            for ns in sorted(written):
                for name in namespaces.get(ns, ()):
                    brought.setdefault(name, iter([f"using namespace {ns}"]))
            for name, how in sorted((n, list(h)) for n, h in brought.items()):
                for other in srcs:
                    if other == src or "" not in used[other].get(name, ()):
                        continue
                    missing = [h for h in how if not covered(h.split()[-1], name, usings[other][1])]
                    if missing:
                        clashes += 1
                        print(f"{target}: {os.path.relpath(src)} writes '{missing[0]};' at file scope, and "
                              f"{os.path.relpath(other)} calls a '{name}' it could pick up in a unit")
    print(f"check-units: {len(todo)} test sources compiled on their own, {failed} failed; "
          f"{clashes} file-scope names that a neighbour's call could pick up")
    return 1 if failed or clashes else 0


# Fixtures for what the check reads from a source's text: (source, names
# read as calls, names not).
CALL_FIXTURES = [
    ("void Use() {\n  Make<std::vector<std::pair<int, int>>>({});\n  Take<int>(Ready<std::map<int, int>>());\n}\n",
     {"Make", "Take", "Ready"}, {"Use", "vector", "pair", "map"}),
    ("int Twice(int x) { return 2 * x; }\n"
     "auto Half(int x) noexcept -> std::pair<int, int> { return {x / 2, x % 2}; }\n"
     "int Third(int x) try { return x / 3; } catch (...) { return 0; }\n"
     "bool Ok() { if (Check(1) && Valid(2)) { return Done(3); } return Make()->ok() && Screen()->Entry(); }\n",
     {"Check", "Valid", "Done", "Make", "Screen"}, {"Twice", "Half", "Third", "Ok"}),
    ("void Use(T* p, T& a) { p->Member(1); a.Member(2); }\n", set(), {"Member"}),
]


def self_check():
    """The check run on small fixtures of its own; the faults found, as
    text."""
    faults = []
    for text, called, not_called in CALL_FIXTURES:
        found = set(calls_in(text))
        for name in sorted(called - found):
            faults.append(f"'{name}' not read as a call in:\n{text}")
        for name in sorted(not_called & found):
            faults.append(f"'{name}' read as a call in:\n{text}")
    # A folder configured but not built: a test program's unit without its
    # object.
    with tempfile.TemporaryDirectory() as build:
        unit = os.path.join(build, "tests/CMakeFiles/test_fixture_updater.dir/Unity/unity_0_cxx.cxx")
        os.makedirs(os.path.dirname(unit))
        sources = [os.path.join(build, name) for name in ("a.cpp", "b.cpp")]
        for src in sources:
            open(src, "w").close()
        with open(unit, "w") as f:
            f.write("".join(f'#include "{src}"\n' for src in sources))
        with open(os.path.join(build, "compile_commands.json"), "w") as f:
            json.dump([{"directory": os.path.join(build, "tests"), "file": unit,
                        "command": f"true -o CMakeFiles/test_fixture_updater.dir/Unity/unity_0_cxx.cxx.o -c {unit}"}], f)
        out = io.StringIO()
        try:
            with contextlib.redirect_stdout(out):
                rc = check(build, 1)
        except Exception as e:
            rc, out = None, io.StringIO(f"{type(e).__name__}: {e}")
        if rc != 1 or "no unit object" not in out.getvalue():
            faults.append(f"a unit object that is missing: status {rc}, told:\n{out.getvalue()}")
    return faults


def main():
    if len(sys.argv) < 2:
        print(__doc__.split("\n\n")[0], file=sys.stderr)
        return 2
    faults = self_check()
    for fault in faults:
        print(f"check-units: self-check: {fault}")
    if faults or sys.argv[1] == "--self-check":
        return 1 if faults else 0
    return check(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else os.cpu_count())


if __name__ == "__main__":
    sys.exit(main())
