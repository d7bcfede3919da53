#!/usr/bin/env python3
"""Lists the engine symbols that game/ uses, measured from the code.

The engine's public headers (engine/include/zoq/engine/<facility>/*.hpp) declare types, free
functions and macros; game/ (its headers and sources) includes some of those headers and names some
of those symbols. This script reads both and writes, facility by facility:

  - the engine headers game/ includes;
  - the engine types game/ names, each with the members game/ calls on it (by name: `x.m(`,
    `x->m(`, `T::m(`, or unqualified from inside a game class derived from it) and the hooks game/
    overrides (marked with *);
  - the free functions and macros game/ calls.

It is a reader of C++ text, not a compiler: a member is listed when game/ calls something of that
name and the type is one game/ names, so a name shared by several engine types is listed under each.

  engine_symbols.py                 prints the list (Markdown)
  engine_symbols.py --check FILE    fails, showing the difference, unless FILE holds the list
                                    between its two marker lines
  engine_symbols.py --write FILE    puts the list between the marker lines of FILE
"""

from __future__ import annotations

import argparse
import difflib
import re
import sys
from dataclasses import dataclass, field
from pathlib import Path

BEGIN = "<!-- engine-symbols:begin (scripts/engine_symbols.py --write docs/porting.md) -->"
END = "<!-- engine-symbols:end -->"

KEYWORDS = {
    "if", "for", "while", "switch", "return", "sizeof", "alignof", "decltype", "static_assert",
    "catch", "throw", "new", "delete", "noexcept", "requires", "co_await", "co_return", "co_yield",
    "operator", "template", "typename", "explicit", "static_cast", "dynamic_cast", "const_cast",
    "reinterpret_cast", "alignas", "defined", "case", "default", "else", "do", "try", "using",
    "void", "bool", "char", "int", "long", "short", "unsigned", "signed", "float", "double", "auto",
    "const", "constexpr", "static", "inline", "virtual", "public", "private", "protected", "return",
}


# Member names that standard containers and strings share: a call of one says nothing about which
# type it was made on.
GENERIC_MEMBERS = {
    "add", "all", "append", "assign", "at", "back", "begin", "clear", "contains", "count", "data", "emplace",
    "emplace_back", "empty", "end", "erase", "find", "front", "get", "insert", "pop_back", "push_back",
    "read", "remove", "reserve", "reset", "resize", "size", "substr", "swap", "value", "write",
}


def strip_code(text: str) -> str:
    """Removes comments and the contents of string and character literals, keeping line breaks."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            close = ")" + m.group(1) + '"'
            j = text.find(close, i + m.end())
            j = n if j < 0 else j + len(close)
            out.append('""' + "\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():  # digit separator 1'000
                out.append(c)
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def without_preprocessor(text: str) -> str:
    return re.sub(r"^[ \t]*#.*?(?<!\\)$", "", text, flags=re.M | re.S)


@dataclass
class EngineType:
    name: str
    facility: str
    header: str
    kind: str  # class, enum, alias
    bases: list[str] = field(default_factory=list)
    members: set[str] = field(default_factory=set)
    virtuals: set[str] = field(default_factory=set)
    fields: set[str] = field(default_factory=set)


@dataclass
class Engine:
    types: dict[str, EngineType] = field(default_factory=dict)
    functions: dict[str, tuple[str, str]] = field(default_factory=dict)  # qualified name -> (facility, header)
    macros: dict[str, tuple[str, str]] = field(default_factory=dict)


CLASS_RE = re.compile(
    r"\b(class|struct)\s+(?:\[\[[^\]]*\]\]\s*)?(\w+)\s*(?:final\s*)?(:[^{;]*)?\{")
ENUM_RE = re.compile(r"\benum\s+(?:class|struct)?\s*(\w+)\s*(?::\s*[\w:]+\s*)?\{")
ALIAS_RE = re.compile(r"\busing\s+(\w+)\s*=")
NAMESPACE_RE = re.compile(r"\bnamespace\s+([\w:]+)\s*\{")
FUNCTION_RE = re.compile(r"(?<![\w:.>~])(\w+)\s*\(")


def matching_brace(text: str, open_at: int) -> int:
    depth = 0
    for i in range(open_at, len(text)):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return i
    return len(text) - 1


def top_level_statements(body: str) -> list[str]:
    """The text of `body` at its own brace depth (inner braces' contents replaced by {})."""
    out, depth = [], 0
    for c in body:
        if c == "{":
            if depth == 0:
                out.append("{")
            depth += 1
        elif c == "}":
            depth -= 1
            if depth == 0:
                out.append("}")
        elif depth == 0:
            out.append(c)
    return "".join(out)


def read_class_body(engine_type: EngineType, body: str) -> None:
    flat = top_level_statements(body)
    for statement in re.split(r"[;}]", re.sub(r"\b(?:public|private|protected)\s*:", ";", flat)):
        statement = statement.replace("{", " ").strip()
        if not statement or statement.startswith(("using", "friend", "typedef", "static_assert", "template", "enum")):
            continue
        declarator = re.split(r"=|\{", statement, maxsplit=1)[0]
        if "(" in declarator or "operator" in declarator:
            continue
        names = re.findall(r"\b([A-Za-z_]\w*)\s*(?:\[[^\]]*\])?\s*$", declarator)
        if names and names[0] not in KEYWORDS and len(declarator.split()) >= 2:
            engine_type.fields.add(names[0])
    for m in FUNCTION_RE.finditer(flat):
        name = m.group(1)
        if name in KEYWORDS or name == engine_type.name or name.isupper() or name.startswith("ZOQ_"):
            continue
        engine_type.members.add(name)
        # "virtual" somewhere earlier in the same declaration
        start = max(flat.rfind(";", 0, m.start()), flat.rfind("}", 0, m.start()), flat.rfind(":", 0, m.start()))
        if "virtual" in flat[start + 1:m.start()]:
            engine_type.virtuals.add(name)


def read_scope(engine: Engine, text: str, facility: str, header: str, prefix: str) -> None:
    """Reads the declarations of one namespace body (`text`, braces excluded)."""
    pos = 0
    flat_parts = []
    while pos < len(text):
        candidates = [(m.start(), kind, m) for kind, m in (
            ("namespace", NAMESPACE_RE.search(text, pos)),
            ("class", CLASS_RE.search(text, pos)),
            ("enum", ENUM_RE.search(text, pos)),
        ) if m]
        brace = text.find("{", pos)
        if not candidates and brace < 0:
            flat_parts.append(text[pos:])
            break
        first = min(candidates, key=lambda c: c[0]) if candidates else None
        if first is None or (brace >= 0 and brace < first[0]):
            # some other braced thing (a function body, an initializer): skip it whole
            flat_parts.append(text[pos:brace])
            close = matching_brace(text, brace)
            flat_parts.append("{}")
            pos = close + 1
            continue
        start, kind, m = first
        flat_parts.append(text[pos:start])
        open_at = m.end() - 1
        close = matching_brace(text, open_at)
        body = text[open_at + 1:close]
        if kind == "namespace":
            name = m.group(1)
            inner = "" if name in ("zoq",) else prefix + name + "::"
            if name.startswith("zoq::"):
                inner = name[len("zoq::"):] + "::"
            if name != "detail" and not name.endswith("::detail"):
                read_scope(engine, body, facility, header, inner)
        elif kind == "class":
            name = m.group(2)
            if not prefix:
                t = engine.types.setdefault(name, EngineType(name, facility, header, "class"))
                bases = m.group(3) or ""
                t.bases = re.findall(r"(?:public|protected|private)?\s*([\w:]+)(?:<[^>]*>)?\s*(?:,|$)", bases[1:])
                t.bases = [b.split("::")[-1] for b in t.bases if b]
                read_class_body(t, body)
        elif kind == "enum":
            name = m.group(1)
            if not prefix:
                engine.types.setdefault(name, EngineType(name, facility, header, "enum"))
        pos = close + 1
    flat = "".join(flat_parts)
    for m in ALIAS_RE.finditer(flat):
        if not prefix:
            engine.types.setdefault(m.group(1), EngineType(m.group(1), facility, header, "alias"))
    for statement in flat.split(";"):
        statement = statement.strip()
        if not statement or statement.startswith(("using", "friend", "template <class", "extern")) and "(" not in statement:
            continue
        m = FUNCTION_RE.search(statement)
        if not m or m.group(1) in KEYWORDS or m.group(1).startswith("ZOQ_") or m.group(1).isupper():
            continue
        before = statement[:m.start()]
        if "=" in before or "(" in before or not before.strip():
            continue  # an initializer, a call, or a macro use
        engine.functions.setdefault(prefix + m.group(1), (facility, header))


def read_engine(root: Path) -> Engine:
    engine = Engine()
    base = root / "engine" / "include" / "zoq" / "engine"
    for header in sorted(base.glob("*/*.hpp")):
        facility = header.parent.name
        rel = header.relative_to(root / "engine" / "include").as_posix()
        raw = header.read_text(encoding="utf-8")
        for m in re.finditer(r"^[ \t]*#[ \t]*define[ \t]+(ZOQ_\w+)", raw, flags=re.M):
            engine.macros.setdefault(m.group(1), (facility, rel))
        text = without_preprocessor(strip_code(raw))
        read_scope(engine, text, facility, rel, "")
    return engine


@dataclass
class GameUse:
    headers: set[str] = field(default_factory=set)
    identifiers: set[str] = field(default_factory=set)
    qualified: set[str] = field(default_factory=set)  # ns::name used anywhere
    member_calls: set[str] = field(default_factory=set)
    member_reads: set[str] = field(default_factory=set)
    static_calls: set[tuple[str, str]] = field(default_factory=set)
    static_fields: set[tuple[str, str]] = field(default_factory=set)
    unqualified_calls: set[str] = field(default_factory=set)
    overrides: set[str] = field(default_factory=set)
    own_types: set[str] = field(default_factory=set)
    bases: set[str] = field(default_factory=set)


def read_game(root: Path) -> GameUse:
    use = GameUse()
    files = sorted(p for p in (root / "game").rglob("*") if p.suffix in (".hpp", ".cpp", ".h", ".inl"))
    for path in files:
        raw = path.read_text(encoding="utf-8")
        use.headers.update(re.findall(r'#\s*include\s*[<"](zoq/engine/[^">]+)[">]', raw))
        use.identifiers.update(re.findall(r"#\s*define\s+\w+\([^)]*\)\s*(ZOQ_\w+)", raw))
        text = without_preprocessor(strip_code(raw)) + "\n" + "\n".join(
            m for m in re.findall(r"^[ \t]*#[ \t]*(?:define|if)[^\n]*", strip_code(raw), flags=re.M))
        use.identifiers.update(re.findall(r"\b[A-Za-z_]\w*\b", text))
        use.qualified.update(re.findall(r"\b((?:\w+::)+\w+)\b", text))
        use.member_calls.update(re.findall(r"(?:\.|->)\s*(?:template\s+)?(\w+)\s*(?:<[^;{}()]*?>)?\s*\(", text))
        use.member_reads.update(re.findall(r"(?:\.|->)\s*(\w+)\b(?!\s*(?:<[^;{}()]*?>)?\s*\()", text))
        use.static_calls.update(re.findall(r"\b(\w+)(?:<[^;{}()]*?>)?::(\w+)\s*(?:<[^;{}()]*?>)?\s*\(", text))
        use.static_fields.update(re.findall(r"\b(\w+)::(\w+)\b(?!\s*(?:<[^;{}()]*?>)?\s*[(:])", text))
        use.unqualified_calls.update(
            re.findall(r"(?<![\w.>:])(\w+)\s*(?:<[^;{}()]*?>)?\s*\(", text))
        use.overrides.update(re.findall(r"(\w+)\s*\([^;{}]*\)\s*(?:const\s*)?(?:noexcept\s*)?override\b", text))
        use.overrides.update(re.findall(r"(\w+)\s*\([^;{}]*\)\s*(?:const\s*)?(?:noexcept\s*)?final\b", text))
        for m in CLASS_RE.finditer(text):
            use.own_types.add(m.group(2))
            if m.group(3):
                use.bases.update(b.split("::")[-1] for b in re.findall(r"([\w:]+)(?:<[^>]*>)?\s*(?:,|$)", m.group(3)[1:]))
        use.own_types.update(ENUM_RE.findall(text))
    return use


def engine_ancestors(engine: Engine, names: set[str]) -> set[str]:
    seen: set[str] = set()
    todo = [n for n in names if n in engine.types]
    while todo:
        name = todo.pop()
        if name in seen:
            continue
        seen.add(name)
        todo.extend(b for b in engine.types[name].bases if b in engine.types)
    return seen


def listing(root: Path) -> str:
    engine = read_engine(root)
    use = read_game(root)

    shadowed = use.own_types  # a game type of the same name is the game's, not the engine's
    used_types = {n for n, t in engine.types.items() if n in use.identifiers and n not in shadowed}
    derived_from = engine_ancestors(engine, use.bases & set(engine.types))
    used_types |= derived_from
    # an engine type is used when a type derived from it is: its members are reached through it
    used_types = engine_ancestors(engine, used_types)
    # A type game/ never names may still be reached through another (`world.localization()`): it
    # counts when its header is included and game/ calls a member that no named type declares.
    named_members = {m for n in used_types for m in engine.types[n].members} | GENERIC_MEMBERS
    reached = {n for n, t in engine.types.items()
               if n not in used_types and n not in shadowed and t.header in use.headers
               and any(m in use.member_calls and m not in named_members for m in t.members)}
    used_types |= reached

    calls = use.member_calls | use.unqualified_calls
    lines_by_facility: dict[str, list[str]] = {}
    headers_by_facility: dict[str, set[str]] = {}
    for h in use.headers:
        parts = h.split("/")
        if len(parts) >= 4:
            headers_by_facility.setdefault(parts[2], set()).add(h)

    for name in sorted(used_types, key=str.lower):
        t = engine.types[name]
        members = set()
        for member in t.members:
            if name in reached and member in GENERIC_MEMBERS:
                continue
            if member in use.member_calls or (name, member) in use.static_calls:
                members.add(member)
            elif name in derived_from and member in use.unqualified_calls:
                members.add(member)
        hooks = {v for v in t.virtuals if v in use.overrides and name in derived_from}
        shown = sorted(members | hooks, key=str.lower)
        text = ", ".join(m + ("*" if m in hooks else "") for m in shown)
        fields_used = sorted((f for f in t.fields if f in use.member_reads or (name, f) in use.static_fields),
                             key=str.lower)
        if fields_used:
            text += ("; " if text else "") + "fields " + ", ".join(fields_used)
        kind = "" if t.kind == "class" else f" ({t.kind})"
        if name in reached:
            kind += " (reached through another type)"
        lines_by_facility.setdefault(t.facility, []).append(
            f"- `{name}`{kind}" + (f": {text}" if text else ""))

    functions: dict[str, list[str]] = {}
    for qualified, (facility, _) in engine.functions.items():
        short = qualified.split("::")[-1]
        if "::" in qualified:
            hit = qualified in use.qualified or ("zoq::" + qualified) in use.qualified
        else:
            hit = ("zoq::" + short) in use.qualified or (
                short in use.unqualified_calls and short not in {m for t in engine.types.values() for m in t.members})
        if hit:
            functions.setdefault(facility, []).append(qualified)
    macros: dict[str, list[str]] = {}
    for macro, (facility, _) in engine.macros.items():
        if macro in use.identifiers:
            macros.setdefault(facility, []).append(macro)

    facilities = sorted(set(lines_by_facility) | set(functions) | set(macros) | set(headers_by_facility))
    out = [
        "Generated from the code; `ctest -R porting_guide` fails when it is out of date. Members are the",
        "ones game/ calls by name (* marks a hook game/ overrides), then the public fields it reads or writes.",
        "",
    ]
    for facility in facilities:
        out.append(f"### {facility}")
        out.append("")
        headers = sorted(headers_by_facility.get(facility, ()))
        if headers:
            out.append("Headers: " + ", ".join(f"`{h.split('/', 2)[2]}`" for h in headers) + ".")
            out.append("")
        out.extend(lines_by_facility.get(facility, []))
        if functions.get(facility):
            out.append("- functions: " + ", ".join(f"`{f}`" for f in sorted(functions[facility], key=str.lower)))
        if macros.get(facility):
            out.append("- macros: " + ", ".join(f"`{m}`" for m in sorted(macros[facility])))
        out.append("")
    return "\n".join(out).rstrip() + "\n"


def split_document(text: str, path: Path) -> tuple[str, str, str]:
    try:
        head, rest = text.split(BEGIN + "\n", 1)
        body, tail = rest.split(END, 1)
    except ValueError:
        sys.exit(f"{path}: the marker lines are missing:\n  {BEGIN}\n  {END}")
    return head, body, tail


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parent.parent)
    group = parser.add_mutually_exclusive_group()
    group.add_argument("--check", type=Path, metavar="FILE")
    group.add_argument("--write", type=Path, metavar="FILE")
    args = parser.parse_args()

    text = listing(args.root)
    if args.check is None and args.write is None:
        sys.stdout.write(text)
        return 0
    path = args.check or args.write
    document = path.read_text(encoding="utf-8")
    head, body, tail = split_document(document, path)
    if args.write is not None:
        path.write_text(head + BEGIN + "\n" + text + END + tail, encoding="utf-8")
        return 0
    if body == text:
        return 0
    sys.stdout.writelines(difflib.unified_diff(body.splitlines(True), text.splitlines(True),
                                               f"{path} (as written)", "engine symbols game/ uses (measured)"))
    print(f"\n{path} is out of date: run scripts/engine_symbols.py --write {path}", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main())
