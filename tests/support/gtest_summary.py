#!/usr/bin/env python3
"""The test run's summary, test by test, from the shards' GoogleTest XML files.

Each test binary runs in a few processes (shards, see quarn_test in cmake/QuarnTargets.cmake);
each shard writes its results to <build>/test-results/<binary>/shard-<i>.xml. This script
merges them into <build>/test-results/all.xml and prints every test with its result, the
failed ones by their GoogleTest name at the end. A shard that CTest ran but that left no result
for some of its tests (a crash, a time-out) counts those tests as failed, by name: the binary is
asked which tests that shard holds.

    tests/support/gtest_summary.py <build folder>

Exit status 0 when every test that ran passed (or was skipped), 1 otherwise.
"""

import os
import subprocess
import sys
import xml.etree.ElementTree as ET


def read_manifest(path):
    binaries = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            target, binary, shards = line.split("\t")[:3]
            binaries.append((target, binary, int(shards)))
    return binaries


def ctest_results(path):
    """Names of the CTest tests of the last run and whether each passed."""
    results = {}
    if not os.path.exists(path):
        return results
    for case in ET.parse(path).getroot().iter("testcase"):
        status = case.get("status", "")
        failed = case.find("failure") is not None or status == "fail"
        skipped = status in ("disabled", "notrun") or case.find("skipped") is not None
        results[case.get("name")] = "skipped" if (skipped and not failed) else ("failed" if failed else "passed")
    return results


def listed_tests(binary, shards, index):
    """The tests the binary runs in that shard, as Suite.Name. The listing itself ignores sharding;
    GoogleTest gives the n-th runnable test (disabled ones left out) to shard n % shards."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    env.pop("GTEST_TOTAL_SHARDS", None)
    env.pop("GTEST_SHARD_INDEX", None)
    try:
        out = subprocess.run([binary, "--gtest_list_tests"], env=env, capture_output=True, text=True,
                             timeout=120).stdout
    except (OSError, subprocess.SubprocessError):
        return []
    names, suite = [], ""
    for line in out.splitlines():
        if not line.strip():
            continue
        if not line.startswith(" "):
            suite = line.split("#")[0].strip()
        else:
            name = line.split("#")[0].strip()
            if not suite.startswith("DISABLED_") and not name.startswith("DISABLED_"):
                names.append(suite + name)
    return [n for i, n in enumerate(names) if i % shards == index]


def shard_cases(path):
    """(Suite.Name, result, seconds, failure text) of one shard's XML file."""
    cases = []
    root = ET.parse(path).getroot()
    for case in root.iter("testcase"):
        if case.get("status") == "notrun" or case.get("result") == "suppressed":
            continue  # a disabled test: not run, as before
        name = f"{case.get('classname')}.{case.get('name')}"
        failures = case.findall("failure")
        if failures:
            text = "\n".join((f.get("message") or f.text or "").strip() for f in failures)
            cases.append((name, "failed", case.get("time", "0"), text))
        elif case.get("result") == "skipped" or case.find("skipped") is not None:
            cases.append((name, "skipped", case.get("time", "0"), ""))
        else:
            cases.append((name, "passed", case.get("time", "0"), ""))
    return cases


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    results_dir = os.path.join(build, "test-results")
    manifest = os.path.join(results_dir, "manifest.txt")
    if not os.path.exists(manifest):
        print(f"no test manifest in {results_dir}: the build was configured without sharded tests")
        return 0
    ran = ctest_results(os.path.join(results_dir, "ctest.xml"))

    merged = ET.Element("testsuites", name="AllTests")
    totals = {"passed": 0, "failed": 0, "skipped": 0}
    failed = []
    for target, binary, shards in read_manifest(manifest):
        rows = []
        for index in range(shards):
            shard_test = f"{target}/shard{index}"
            if shard_test not in ran:
                continue  # not part of this run (a CTest filter)
            xml = os.path.join(results_dir, target, f"shard-{index}.xml")
            cases = shard_cases(xml) if os.path.exists(xml) else []
            seen = {c[0] for c in cases}
            rows.extend(cases)
            if ran[shard_test] == "failed":
                lost = [n for n in listed_tests(binary, shards, index) if n not in seen]
                for name in lost:
                    rows.append((name, "failed", "0",
                                 f"no result: the process of {shard_test} ended before reporting it"))
                if not lost and not any(c[1] == "failed" for c in cases):
                    rows.append((f"{shard_test}", "failed", "0",
                                 "the process failed after its tests passed (see its output above)"))
        if not rows:
            continue
        suite = ET.SubElement(merged, "testsuite", name=target, tests=str(len(rows)))
        for name, result, seconds, text in sorted(rows):
            cls, _, short = name.rpartition(".")
            case = ET.SubElement(suite, "testcase", classname=f"{target}.{cls}", name=short, time=seconds)
            if result == "failed":
                ET.SubElement(case, "failure", message=text)
                failed.append((target, name, text))
            elif result == "skipped":
                ET.SubElement(case, "skipped")
            totals[result] += 1
            print(f"{result.capitalize():8} {target}: {name} ({float(seconds):.2f} s)")

    ET.ElementTree(merged).write(os.path.join(results_dir, "all.xml"), encoding="utf-8", xml_declaration=True)
    total = sum(totals.values())
    print()
    print(f"{total} tests run: {totals['passed']} passed, {totals['skipped']} skipped, {totals['failed']} failed")
    if failed:
        print("Failed tests:")
        for target, name, text in failed:
            first = text.strip().splitlines()[0] if text.strip() else ""
            print(f"  {target}: {name}" + (f"  -- {first}" if first else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
