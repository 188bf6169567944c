# The commands tested as a user runs them: standard output, standard error
# and exit status, checked with FileCheck.
import os
import shlex
import lit.formats

config.name = "minicc"
config.test_format = lit.formats.ShTest(execute_external=False)
config.suffixes = [".test"]
config.test_source_root = os.path.dirname(__file__)
config.test_exec_root = os.path.join(config.minicc_bin_dir, "tests", "lit")
config.excludes = ["Inputs"]

config.environment["PATH"] = os.pathsep.join(
    [config.minicc_bin_dir, config.llvm_tools_dir, config.environment.get("PATH", os.environ["PATH"])])
for name in ["ASAN_OPTIONS", "UBSAN_OPTIONS", "HOME", "TMPDIR"]:
    if name in os.environ:
        config.environment[name] = os.environ[name]

config.substitutions.append(("%inputs", os.path.join(config.test_source_root, "Inputs")))
config.substitutions.append(("%examples", os.path.join(config.minicc_source_dir, "examples")))

# --param lexer_path=NAME: the commands are the copies in tests/forced/, which
# force the lexer's path from MINICC_LEXER_PATH (set by the test command). The
# installation tests build their own programs and are left to the plain run.
lexer_path = lit_config.params.get("lexer_path")
if lexer_path:
    config.test_exec_root = os.path.join(config.minicc_bin_dir, "tests", "lit-" + lexer_path)
    config.excludes.append("install")
    config.environment["MINICC_LEXER_PATH"] = lexer_path
    config.environment["PATH"] = os.pathsep.join(
        [os.path.join(config.minicc_bin_dir, "tests", "forced"), config.environment["PATH"]])
    # A path this processor lacks: every command would exit 77, so the whole
    # run is skipped (the test command reads the message) instead of failing.
    import subprocess
    probe = subprocess.run([os.path.join(config.minicc_bin_dir, "tests", "forced", "minicc"),
                            "--lex", os.devnull], env=config.environment,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if probe.returncode == 77:
        lit_config.fatal("skipped: " + probe.stderr.strip())

# Some results of the host differ with the pointer width (the end position of
# a directory, for one), so a test can say which target it expects.
if config.minicc_pointer_size == "4":
    config.available_features.add("target-32-bit")
# The same as a word, for a check prefix that differs with the target.
config.substitutions.append(("%pointer-bits", str(8 * int(config.minicc_pointer_size))))

# AddressSanitizer reserves far more address space than a test's ulimit -v
# allows.
if "-fsanitize=address" in config.cxx_flags:
    config.available_features.add("asan")

# Only root may give a file to another user, as the tests of ownership do.
if os.geteuid() == 0:
    config.available_features.add("root")

# Whether the file system of the tests makes unnamed files (O_TMPFILE), as
# minicc-format -i writes its new text into where it can.
try:
    os.makedirs(config.test_exec_root, exist_ok=True)
    os.close(os.open(config.test_exec_root, os.O_TMPFILE | os.O_WRONLY, 0o600))
    config.available_features.add("tmpfile")
except (AttributeError, OSError):
    pass

# util-linux's script runs a command on a pseudo-terminal, for the tests of
# what a terminal gets (--color=auto); a machine without one leaves them out.
import shutil
import subprocess
if shutil.which("script") and subprocess.call(
        ["script", "-qc", "true", "/dev/null"], stdin=subprocess.DEVNULL,
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) == 0:
    config.available_features.add("pty")

# The editors in which the installed Vim runtime files are tried.
for editor in ["vim", "nvim"]:
    if shutil.which(editor):
        config.available_features.add(editor)

# Runs a command with the library of stream faults (tests/fault) preloaded;
# MINICC_FAULT=NAME, set after it, picks the fault. AddressSanitizer is told
# not to insist on coming first.
config.substitutions.append(("%inject-fault", "env ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=" +
                             os.path.join(config.minicc_bin_dir, "tests", "minicc_fault_injection.so")))

# minicc-parse's binding of the fatal check, failing a check outside any parse.
config.substitutions.append(("%parse-binding-fault",
                             os.path.join(config.minicc_bin_dir, "tests", "parse_binding_fault")))

# The top-level statements and the errors of a JSON document, one a line.
config.substitutions.append(("%document-summary", " ".join(shlex.quote(a) for a in [
    "python3", os.path.join(config.test_source_root, "document_summary.py")])))
# Checks a JSON document of minicc-parse against the published schema and
# the source's bytes: %json-check SOURCE DOCUMENT [--file NAME] [--report ERR].
# Debian's python3 is the one that has python3-jsonschema.
config.substitutions.append(("%json-check", " ".join(shlex.quote(a) for a in [
    "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else "python3",
    os.path.join(config.test_source_root, "json_check.py"),
    os.path.join(config.minicc_source_dir, "docs", "minicc-parse.schema.json")])))

# Checks that a file holds no control a terminal would act on but line ends
# and tabs: %terminal-check FILE [--allow-sgr].
config.substitutions.append(("%terminal-check", " ".join(shlex.quote(a) for a in [
    "python3", os.path.join(config.test_source_root, "terminal_check.py")])))

# Runs a command and then writes "exit N" with its exit status on standard
# output, so that a test checks the exact status along with the output.
config.substitutions.append(("%exit-status", "sh -c '\"$@\"; echo \"exit $?\"' exit-status"))

# Runs a command and succeeds only if it ends with exactly the given status:
# `not` would take any failure, 2 or 134 as well as 1.
config.substitutions.append(("%expect-status",
    "sh -c 'want=$0; \"$@\"; got=$?; [ $got -eq $want ] && exit 0; "
    "echo \"exit status $got, expected $want\" >&2; exit 1'"))

# Installing and building against the installed library (tests in install/).
config.substitutions.append(("%{build_dir}", config.minicc_bin_dir))
config.substitutions.append(("%{source_dir}", config.minicc_source_dir))
config.substitutions.append(("%{cmake}", shlex.quote(config.cmake)))
# The project's version, from project() in CMakeLists.txt.
config.substitutions.append(("%{version}", config.minicc_version))
# The shared library's soname, by the package's rule of compatibility: before
# 1.0 a minor release may change the interface, so the soname names it.
major, minor = config.minicc_version.split(".")[:2]
config.substitutions.append(("%{soname}", "libminicc.so." + (major + "." + minor if major == "0" else major)))
config.substitutions.append(("%{consumer_flags}", " ".join(shlex.quote(a) for a in [
    "-G", config.cmake_generator, "-DCMAKE_CXX_COMPILER=" + config.cxx,
    "-DCMAKE_CXX_FLAGS=" + config.cxx_flags, "-DCMAKE_C_COMPILER=" + config.cc,
    "-DCMAKE_C_FLAGS=" + config.c_flags,
    "-DCMAKE_EXE_LINKER_FLAGS=" + config.exe_linker_flags])))
config.substitutions.append(("%{cc}", " ".join(
    [shlex.quote(config.cc)] + shlex.split(config.c_flags))))
config.substitutions.append(("%{cxx}", " ".join(
    [shlex.quote(config.cxx)] + shlex.split(config.cxx_flags))))
config.substitutions.append(("%{ldflags}", " ".join(
    shlex.quote(a) for a in shlex.split(config.exe_linker_flags))))

# --param memcheck=1: every run of the two commands goes through valgrind
# memcheck, by wrapper scripts first on PATH. The wrappers keep standard
# output, standard error and the status as they are unless memcheck finds an
# error: then the status is 97 and the report stays in the log directory
# (--param memcheck_logs=DIR), which tests/lit/memcheck.py checks after the
# run, since `not` would take 97 for an expected failure.
if lit_config.params.get("memcheck"):
    config.available_features.add("memcheck")
    config.test_exec_root = os.path.join(config.minicc_bin_dir, "tests", "lit-memcheck")
    logs = os.path.abspath(lit_config.params.get("memcheck_logs",
                                                 os.path.join(config.test_exec_root, "logs")))
    wrappers = os.path.join(config.test_exec_root, "bin")
    os.makedirs(logs, exist_ok=True)
    os.makedirs(wrappers, exist_ok=True)
    for program in ["minicc", "minicc-parse", "minicc-format"]:
        path = os.path.join(wrappers, program)
        with open(path, "w") as f:
            f.write(f"""#!/bin/sh
log=$(mktemp "{logs}/{program}.XXXXXX") || exit 98
valgrind --quiet --error-exitcode=97 --leak-check=full \\
    --errors-for-leak-kinds=definite,indirect --log-file="$log" \\
    "{os.path.join(config.minicc_bin_dir, program)}" "$@"
status=$?
[ -s "$log" ] || rm -f "$log"
exit $status
""")
        os.chmod(path, 0o755)
    config.environment["PATH"] = os.pathsep.join([wrappers, config.environment["PATH"]])
