"""What the processor running the tests can do, as the real-program tests need to know it."""

import platform


def runnableKernels():
    """The kernels this processor runs, narrowest first, from the flags the kernel reports."""
    if platform.machine() not in ("x86_64", "AMD64"):
        return ["portable"]
    with open("/proc/cpuinfo") as cpuinfo:
        flags = next((line.split(":", 1)[1].split() for line in cpuinfo
                      if line.startswith("flags")), [])
    needs = {"avx2": ["avx2", "fma"], "avx512": ["avx512f", "avx512vl"]}
    return ["portable"] + [kernel for kernel in ("avx2", "avx512")
                           if all(flag in flags for flag in needs[kernel])]


def kernelRefusals():
    """The values of WAVE_MEDIUM_KERNEL that the programs refuse on this processor, each with the
    reason their one line gives: names no build knows, and the kernels this processor cannot
    run."""
    runnable = runnableKernels()
    runs = ", ".join(runnable)
    unknown = f"unknown kernel; this processor runs {runs}"
    return [("avx9", unknown), ("AVX2", unknown)] + [
        (kernel, f"this processor cannot run that kernel; it runs {runs}")
        for kernel in ("avx2", "avx512") if kernel not in runnable]
