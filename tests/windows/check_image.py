#!/usr/bin/python3
"""Fails unless EXE is the Windows program as it is built to be.

Read from the image itself, as Windows reads it, the same for every target:
a console program for the target's processor (MACHINE, the COFF machine in
hexadecimal) and image type (MAGIC, the optional header's magic: 10b for
PE32, 20b for PE32+), entered at ENTRY (hexadecimal), built for Windows
WINDOWS.0 as subsystem and OS (6 for Vista, 10 for Windows 10); relocatable
with a relocation table, compatible with data execution prevention and
terminal-server aware, and
for its kind: free of structured exception handlers and large-address aware
as a PE32 image, with high-entropy ASLR as a PE32+ one. It imports from
KERNEL32.dll alone exactly the calls the program makes, and has no
thread-local storage and none of GCC's unwind tables (.eh_frame). Its stack
can be walked, as llvm-objdump disassembles its .text: a PE32 image has no
unwind tables at all, and every call in it follows, within its function (from
the entry, a call's target or an address the code takes), the frame pointer's
set-up; a PE32+ image has the tables of its ABI (.pdata) for every function
that is not a leaf: every instruction that only such a function holds (a
call, a push, a change of the stack pointer) lies in a range they cover.
Its resources are exactly the version information
(type 16) and the manifest (type 24), each with ID 1 and language neutral or
US English. The manifest is well-formed XML 1.0, declared as such in UTF-8,
of manifest version 1.0, with an assembly identity of the type win32, named
vorn, of VERSION.0, for the image's processor
(PROCESSOR, as manifests name it: x86, amd64, arm64), the execution level
asInvoker and the Windows versions Vista to 11; the version information
gives VERSION in its fixed fields, no flags, an application for Windows NT,
exactly the texts the build was asked for (the company AUTHORS, the
copyright "Copyright COPYRIGHT", the description DESCRIPTION, VERSION, and
vorn and vorn.exe as its names), and a Translation, alone in its VarFileInfo,
that names its block of texts.

usage: check_image.py EXE MACHINE MAGIC ENTRY PROCESSOR WINDOWS VERSION AUTHORS COPYRIGHT DESCRIPTION
"""
import re
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

import pefile

KERNEL32_CALLS = sorted(["CloseHandle", "CreateFileA", "ExitProcess", "GetFileType",
                         "GetLastError", "GetStdHandle", "ReadFile", "SetConsoleCtrlHandler",
                         "WriteFile"])
# Windows' own identifiers of Vista, 7, 8, 8.1, and 10 and 11.
SUPPORTED_WINDOWS = {"{e2011457-1546-43c5-a5fe-008deee3d3f0}",
                     "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
                     "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                     "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
                     "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}
ASSEMBLY = "{urn:schemas-microsoft-com:asm.v1}"
TRUST = "{urn:schemas-microsoft-com:asm.v3}"
COMPATIBILITY = "{urn:schemas-microsoft-com:compatibility.v1}"
RT_VERSION = 16
RT_MANIFEST = 24


def fail(what):
    sys.exit(f"{sys.argv[1]}: {what}")


def require(condition, what):
    if not condition:
        fail(what)


def check_header(image, machine, magic, entry, windows):
    header = image.OPTIONAL_HEADER
    require(image.FILE_HEADER.Machine == machine,
            f"machine {image.FILE_HEADER.Machine:#x}, not {machine:#x}")
    require(header.Magic == magic, f"magic {header.Magic:#x}, not {magic:#x}")
    require(header.Subsystem == pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_CUI"],
            "not a console program")
    entered = header.ImageBase + header.AddressOfEntryPoint
    require(entered == entry, f"entered at {entered:#x}, not at {entry:#x}")
    for field in ("MajorSubsystemVersion", "MajorOperatingSystemVersion"):
        require(getattr(header, field) == windows, f"{field} is not {windows}")
    for field in ("MinorSubsystemVersion", "MinorOperatingSystemVersion"):
        require(getattr(header, field) == 0, f"{field} is not 0")
    flags = ["IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE", "IMAGE_DLLCHARACTERISTICS_NX_COMPAT",
             "IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE"]
    if magic == pefile.OPTIONAL_HEADER_MAGIC_PE:
        flags.append("IMAGE_DLLCHARACTERISTICS_NO_SEH")
        require(image.FILE_HEADER.Characteristics
                & pefile.IMAGE_CHARACTERISTICS["IMAGE_FILE_LARGE_ADDRESS_AWARE"],
                "not large-address aware")
    else:
        flags.append("IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA")
    for flag in flags:
        require(header.DllCharacteristics & pefile.DLL_CHARACTERISTICS[flag], f"no {flag}")
    directories = header.DATA_DIRECTORY
    relocations = directories[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_BASERELOC"]]
    require(relocations.VirtualAddress != 0 and relocations.Size != 0, "no relocation table")
    tls = directories[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_TLS"]]
    require(tls.VirtualAddress == 0 and tls.Size == 0, "has thread-local storage")
    # GCC's own unwind tables, which nothing in the program reads, in no
    # image; the table of the x64 ABI's in every PE32+ one, and none in PE32.
    sections = [section.Name.rstrip(b"\0").decode() for section in image.sections]
    require(not any(name.startswith(".eh_fram") for name in sections),
            f"carries GCC's unwind tables: {sections}")
    exceptions = directories[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_EXCEPTION"]]
    if magic == pefile.OPTIONAL_HEADER_MAGIC_PE:
        require(exceptions.Size == 0, "carries unwind tables")
    else:
        require(exceptions.Size != 0, "carries no unwind tables (.pdata)")
    print(f"machine {machine:#x}, magic {magic:#x}, entered at {entry:#x}, Windows {windows}.0, "
          f"{', '.join(flag.removeprefix('IMAGE_DLLCHARACTERISTICS_') for flag in flags)}, "
          "relocations, no TLS, no .eh_frame, "
          f"{'no unwind tables' if magic == pefile.OPTIONAL_HEADER_MAGIC_PE else 'unwind tables'}")


# What only a function that is not a leaf does, as llvm-objdump writes it:
# calls, pushes, and any write of the stack pointer (a pre- or post-indexed
# store or load through sp on ARM64).
NOT_A_LEAF = {
    pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"]:
        re.compile(r"^(call|push)|, %rsp$"),
    pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_ARM64"]:
        re.compile(r"^(bl|blr)\s|^\w+\s+sp,|\[sp, #-?\d+\]!|\[sp\], #"),
}


def unwind_ranges(image):
    """The [begin, end) RVAs that the image's .pdata covers."""
    directory = image.OPTIONAL_HEADER.DATA_DIRECTORY[
        pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_EXCEPTION"]]
    table = image.get_data(directory.VirtualAddress, directory.Size)
    ranges = []
    if image.FILE_HEADER.Machine == pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"]:
        for begin, end, _ in struct.iter_unpack("<III", table):
            ranges.append((begin, end))
    else:
        # ARM64: the function's length in 4-byte words, packed into the entry
        # itself (its low two bits not 0) or in the first word of its .xdata.
        for begin, data in struct.iter_unpack("<II", table):
            if data & 3:
                words = data >> 2 & 0x7FF
            else:
                words = image.get_dword_at_rva(data) & 0x3FFFF
            ranges.append((begin, begin + 4 * words))
    return sorted(ranges)


def instructions(path):
    """The code as (address, instruction, with single spaces), in address order."""
    listing = subprocess.run(["llvm-objdump", "-d", "--no-show-raw-insn", path],
                             capture_output=True, text=True, check=False)
    require(listing.returncode == 0, f"llvm-objdump cannot read it: {listing.stderr.strip()}")
    found = []
    for line in listing.stdout.splitlines():
        parts = re.match(r"^\s*([0-9a-f]+):\s+(\S.*?)\s*(#.*)?$", line)
        if parts is not None:
            found.append((int(parts.group(1), 16), " ".join(parts.group(2).split())))
    require(found, "llvm-objdump shows no code in it")
    return found


def check_frame_pointers(image, path):
    code = instructions(path)
    # An address the code takes as a number starts a function only where the
    # code before it cannot run on into it: the program's own locations are
    # numbers of the same size as its code's addresses.
    after_an_end = {address for (address, _), (_, before) in zip(code[1:], code)
                    if re.match(r"(ret|jmp|nop|int3)|lea\w* \((%\w+)(,%eiz)?(,\d)?\), \2$",
                                before)}
    starts = {image.OPTIONAL_HEADER.ImageBase + image.OPTIONAL_HEADER.AddressOfEntryPoint}
    for _, instruction in code:
        starts.update(int(target, 16) for target in re.findall(r"^calll (0x[0-9a-f]+)", instruction))
        starts.update(int(number) for number in re.findall(r"\$(\d+)", instruction)
                      if int(number) in after_an_end)
    calls, unframed, framed = 0, [], False
    for address, instruction in code:
        framed = framed and address not in starts
        if instruction == "movl %esp, %ebp":
            framed = True
        elif instruction.startswith("calll"):
            calls += 1
            if not framed:
                unframed.append(f"{address:#x}: {instruction}")
    require(calls > 0, "llvm-objdump shows no call in it")
    require(not unframed, f"{len(unframed)} of its {calls} calls come before their function "
            f"sets up its frame pointer, from {unframed[0] if unframed else ''}")
    print(f"frame pointers in {len(starts)} functions, before each of {calls} calls")


def check_unwind(image, path):
    base = image.OPTIONAL_HEADER.ImageBase
    ranges = unwind_ranges(image)
    pattern = NOT_A_LEAF[image.FILE_HEADER.Machine]
    seen, uncovered = 0, []
    for address, instruction in instructions(path):
        if not pattern.search(instruction):
            continue
        seen += 1
        if not any(begin <= address - base < end for begin, end in ranges):
            uncovered.append(f"{address:#x}: {instruction}")
    require(seen > 0, "llvm-objdump shows no call, push or stack change in it")
    require(not uncovered, f"{len(uncovered)} instructions of functions that are not leaves "
            f"lie outside its unwind tables, from {uncovered[0] if uncovered else ''}")
    print(f"unwind data for every function that is not a leaf: {seen} instructions "
          f"in {len(ranges)} ranges")


def check_imports(image):
    imports = getattr(image, "DIRECTORY_ENTRY_IMPORT", [])
    dlls = [entry.dll.decode() for entry in imports]
    require(dlls == ["KERNEL32.dll"], f"imports from {dlls}")
    calls = sorted(symbol.name.decode() for symbol in imports[0].imports)
    require(calls == KERNEL32_CALLS, f"imports {calls}, not {KERNEL32_CALLS}")
    print(f"imports from KERNEL32.dll: {' '.join(calls)}")


def resources_of(image):
    """Each resource as (type, ID, language, bytes); a name that is a string fails."""
    found = []
    require(hasattr(image, "DIRECTORY_ENTRY_RESOURCE"), "holds no resources")
    for kind in image.DIRECTORY_ENTRY_RESOURCE.entries:
        for name in kind.directory.entries:
            for language in name.directory.entries:
                require(kind.name is None and name.name is None,
                        "a resource named by a string")
                data = language.data.struct
                found.append((kind.id, name.id, language.id,
                              image.get_data(data.OffsetToData, data.Size)))
    return found


def check_manifest(text, processor, version):
    # Windows' loader reads a manifest only as XML 1.0 in UTF-8, declared so,
    # of manifest version 1.0, whose assembly is of the type win32 on every
    # processor.
    declaration = re.match(r'<\?xml\s+version="([^"]*)"\s+encoding="([^"]*)"', text)
    require(declaration is not None, f"its manifest has no XML declaration: {text[:60]!r}")
    require(declaration.group(1) == "1.0" and declaration.group(2).upper() == "UTF-8",
            f"its manifest is declared as XML {declaration.group(1)} in {declaration.group(2)}")
    try:
        root = ElementTree.fromstring(text.encode("utf-8"))
    except ElementTree.ParseError as error:
        fail(f"its manifest is not XML ({error}): {text!r}")
    require(root.tag == ASSEMBLY + "assembly" and root.get("manifestVersion") == "1.0",
            f"its manifest is not an assembly of manifest version 1.0: {root.attrib}")
    identity = root.find(ASSEMBLY + "assemblyIdentity")
    require(identity is not None and identity.get("processorArchitecture") == processor,
            f"its manifest does not name the processor {processor}: {text!r}")
    require(identity.get("type") == "win32" and identity.get("name") == "vorn"
            and identity.get("version") == version + ".0",
            f"its manifest's assembly identity is {identity.attrib}, not vorn {version}.0 "
            "of the type win32")
    level = root.find(f"{TRUST}trustInfo/{TRUST}security/{TRUST}requestedPrivileges/"
                      f"{TRUST}requestedExecutionLevel")
    require(level is not None and level.get("level") == "asInvoker"
            and level.get("uiAccess") == "false",
            "its manifest does not run it as the invoker")
    named = {os.get("Id") for os in
             root.iter(COMPATIBILITY + "supportedOS")}
    require(named == SUPPORTED_WINDOWS, f"its manifest names the Windows {sorted(named)}")
    print(f"manifest for {processor}, asInvoker, Vista to 11")


def check_version(image, version, authors, copyright_text, description):
    fixed = image.VS_FIXEDFILEINFO[0]
    fields = [int(part) for part in version.split(".")] + [0]
    wanted = (fields[0] << 16 | fields[1], fields[2] << 16 | fields[3])
    require((fixed.FileVersionMS, fixed.FileVersionLS) == wanted, "the file version")
    require((fixed.ProductVersionMS, fixed.ProductVersionLS) == wanted, "the product version")
    require(fixed.FileFlags & fixed.FileFlagsMask == 0,
            "its version information sets flags (debug, pre-release...)")
    require(fixed.FileOS == 0x40004, "not for Windows NT (VOS_NT_WINDOWS32)")
    require(fixed.FileType == 0x1, "not an application (VFT_APP)")
    # The texts Explorer's Details and inventory tools show, every one of them
    # as the build was asked to give it.
    texts = {"CompanyName": authors, "FileDescription": description, "FileVersion": version,
             "InternalName": "vorn", "LegalCopyright": f"Copyright {copyright_text}",
             "OriginalFilename": "vorn.exe", "ProductName": "vorn", "ProductVersion": version}
    blocks, translations = [], []
    for info in image.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                blocks.append(table.LangID.decode().upper())
                given = {key.decode(): value.decode() for key, value in table.entries.items()}
                require(given == texts, f"its version texts are {given}, not {texts}")
        elif info.Key == b"VarFileInfo":
            for var in info.Var:
                require(list(var.entry) == [b"Translation"],
                        f"its VarFileInfo holds {list(var.entry)}, not the Translation alone")
                # Each as "0xLANGUAGE 0xCODEPAGE".
                for pair in var.entry.values():
                    language, code_page = (int(number, 16) for number in pair.split())
                    translations.append(f"{language:04X}{code_page:04X}")
    require(translations and translations[0] in blocks,
            f"its translation {translations} names no block of texts {blocks}")
    print(f"version {version}, flags 0, an application for Windows NT, texts in block "
          f"{translations[0]}")


def main():
    if len(sys.argv) != 11:
        sys.exit(__doc__)
    path, machine, magic, entry, processor, windows, version = sys.argv[1:8]
    authors, copyright_text, description = sys.argv[8:]
    image = pefile.PE(path)
    check_header(image, int(machine, 16), int(magic, 16), int(entry, 16), int(windows))
    if int(magic, 16) == pefile.OPTIONAL_HEADER_MAGIC_PE_PLUS:
        check_unwind(image, path)
    else:
        check_frame_pointers(image, path)
    check_imports(image)
    resources = resources_of(image)
    kinds = sorted((kind, name) for kind, name, _, _ in resources)
    require(kinds == [(RT_VERSION, 1), (RT_MANIFEST, 1)]
            and all(language in (0, 1033) for _, _, language, _ in resources),
            f"holds the resources {[entry[:3] for entry in resources]} (type, ID, language), "
            "not the version information 16/1 and the manifest 24/1 alone")
    manifest = next(data for kind, _, _, data in resources if kind == RT_MANIFEST)
    check_manifest(manifest.decode("utf-8"), processor, version)
    check_version(image, version, authors, copyright_text, description)


if __name__ == "__main__":
    main()
