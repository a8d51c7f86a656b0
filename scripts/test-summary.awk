# Reads the JUnit files of ctest runs (named after their run: release.xml, ...) and prints every skipped test with its
# reason, a count for each run ("  release: N passed, N failed, N skipped"), then one closing line:
# "Tests: N passed, N failed, N skipped".
# A test may skip only where the machine lacks a display or OpenGL; any other
# reason is listed as not allowed and makes the exit status 1.

function unescape(text)
{
    gsub(/&lt;/, "<", text); gsub(/&gt;/, ">", text); gsub(/&quot;/, "\"", text)
    gsub(/&apos;/, "'", text); gsub(/&amp;/, "\\&", text)
    return text
}

function attribute(line, name,    rest)
{
    if (! match(line, name "=\"[^\"]*\""))
        return ""
    rest = substr(line, RSTART + length(name) + 2, RLENGTH - length(name) - 3)
    return unescape(rest)
}

# The allowed reasons: the machine has no display, or no OpenGL.
function allowed(reason,    lower)
{
    lower = tolower(reason)
    return lower ~ /display/ || lower ~ /opengl/ || lower ~ /(^|[^a-z])gl([^a-z]|$)/
}

function finishCase()
{
    if (name == "" || status != "notrun")
        return
    if (reason == "")
        reason = lastLine != "" ? lastLine : "no reason given"
    skipped++
    runSkipped[caseRun]++
    if (allowed(reason))
        listed = listed sprintf("  skipped in %s: %s (%s)\n", caseRun, name, reason)
    else
    {
        listed = listed sprintf("  skipped in %s, not allowed: %s (%s)\n", caseRun, name, reason)
        forbidden++
    }
}

function runOf(file,    run)
{
    run = file; sub(/.*\//, "", run); sub(/\.xml$/, "", run)
    return run
}

FNR == 1 { runs[++runCount] = runOf(FILENAME) }

/<testsuite / { inSuite = 1 }
inSuite && /^[ \t]*tests="/ { total += attribute($0, "tests"); runTotal[runOf(FILENAME)] += attribute($0, "tests") }
inSuite && /^[ \t]*failures="/ { failed += attribute($0, "failures"); runFailed[runOf(FILENAME)] += attribute($0, "failures") }
inSuite && /^[ \t]*disabled="/ { disabled += attribute($0, "disabled"); runDisabled[runOf(FILENAME)] += attribute($0, "disabled") }
inSuite && /^[ \t]*>/ { inSuite = 0 }

/<testcase / {
    finishCase()
    name = attribute($0, "name"); status = attribute($0, "status")
    caseRun = runOf(FILENAME)
    reason = ""; lastLine = ""; inReason = 0
    next
}

name != "" {
    line = $0
    sub(/^[ \t]*<system-out>/, "", line)
    sub(/<\/system-out>.*/, "", line)
    line = unescape(line)
    if (line ~ /^\[  SKIPPED \]/)
        inReason = 0
    else if (inReason)
        reason = reason (reason == "" ? "" : " ") line
    else if (line ~ /: Skipped$/)
        inReason = 1
    else if (line !~ /^[ \t]*$/ && line !~ /<\/?testcase|<skipped /)
        lastLine = line
}

END {
    finishCase()
    printf "%s", listed
    for (i = 1; i <= runCount; i++)
    {
        run = runs[i]
        printf "  %s: %d passed, %d failed, %d skipped\n", run, runTotal[run] - runFailed[run] - runSkipped[run] - runDisabled[run],
               runFailed[run], runSkipped[run]
    }
    if (forbidden > 0)
        printf "%d test(s) skipped for a reason other than a missing display or OpenGL\n", forbidden
    printf "Tests: %d passed, %d failed, %d skipped\n", total - failed - skipped - disabled, failed, skipped
    exit forbidden > 0 ? 1 : 0
}
