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

# Some results of the host differ with the pointer width (the end position of
# a directory, for one), so a test can say which target it expects.
if config.minicc_pointer_size == "4":
    config.available_features.add("target-32-bit")

# Runs a command and then writes "exit N" with its exit status on standard
# output, so that a test checks the exact status along with the output.
config.substitutions.append(("%exit-status", "sh -c '\"$@\"; echo \"exit $?\"' exit-status"))

# Installing and building against the installed library (tests in install/).
config.substitutions.append(("%{build_dir}", config.minicc_bin_dir))
config.substitutions.append(("%{source_dir}", config.minicc_source_dir))
config.substitutions.append(("%{cmake}", shlex.quote(config.cmake)))
config.substitutions.append(("%{consumer_flags}", " ".join(shlex.quote(a) for a in [
    "-G", config.cmake_generator, "-DCMAKE_CXX_COMPILER=" + config.cxx,
    "-DCMAKE_CXX_FLAGS=" + config.cxx_flags,
    "-DCMAKE_EXE_LINKER_FLAGS=" + config.exe_linker_flags])))
config.substitutions.append(("%{cxx}", " ".join(
    [shlex.quote(config.cxx)] + shlex.split(config.cxx_flags))))
config.substitutions.append(("%{ldflags}", " ".join(
    shlex.quote(a) for a in shlex.split(config.exe_linker_flags))))
