# shellcheck shell=bash
# What scripts/test.sh reads out of a step's output, for the console.

# failure_cause LOG: the lines that say why the step whose output LOG holds
# failed. For each test CTest reports failed, its own output: the failure
# messages of its GoogleTest cases, or its last lines; for a build that
# stopped, the failed command and the errors after it; for a script that
# ends with its own account ("The style check failed:" and what follows),
# that account; else the log's end.
failure_cause() {
    local log=$1
    if awk '/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: .*\*\*\*/ && !/\*\*\*Skipped/ { found = 1 } END { exit !found }' "$log"; then
        awk '
            function flush(   i, from) {
                if (name == "") return
                while (lines > 0 && line[lines] == "") lines--
                print "--- " name ":" (lines == 0 ? " it printed nothing" : "")
                if (failures > 0) {
                    for (i = 1; i <= failures && i <= 40; i++) print "    " failure[i]
                } else {
                    from = lines > 20 ? lines - 19 : 1
                    for (i = from; i <= lines; i++) print "    " line[i]
                }
                name = ""
            }
            /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / || /^ *Start +[0-9]+: / || /^[0-9]+% tests passed/ {
                flush()
                if ($0 ~ /\*\*\*/ && $0 !~ /\*\*\*Skipped/) {
                    name = $0
                    sub(/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /, "", name)
                    sub(/ \.+ *\*\*\*/, " (", name)
                    sub(/ +[0-9.]+ sec$/, ")", name)
                    lines = 0; failures = 0; in_failure = 0
                }
                next
            }
            name != "" {
                line[++lines] = $0
                if ($0 ~ /: Failure$/ || $0 ~ /^unknown file: Failure$/) in_failure = 1
                if (in_failure) failure[++failures] = $0
                if ($0 ~ /^\[  FAILED  \]/) in_failure = 0
            }
            END { flush() }' "$log"
    elif grep -q '^FAILED: ' "$log"; then
        sed -n '/^FAILED: /,$p' "$log" | grep -v '^\[[0-9]*/[0-9]*\] ' | head -n 30
    elif grep -qE '^The [a-z ]+ failed:$' "$log"; then
        tac "$log" | sed -E '/^The [a-z ]+ failed:$/q' | tac
    else
        tail -n 15 "$log"
    fi
}

# skipped_cases LOG: every case the step whose output LOG holds skipped,
# grouped by its reason, as "COUNT REASON" lines, the commonest first: the
# tests CTest did not run (their output's last line says why) and the
# GoogleTest cases skipped inside the tests that ran, read from each build's
# Testing/Temporary/LastTest.log, which the next run there replaces.
skipped_cases() {
    local log=$1 folder
    while read -r folder; do
        [ -f "$folder/Testing/Temporary/LastTest.log" ] || continue
        # The names CTest did not run, then that build's own log of outputs.
        sed -n '/^The following tests did not run:/,/^$/s/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$log" |
            awk '
                FILENAME == "-" { not_run["\"" $0 "\""] = 1; next }
                /^[0-9]+\/[0-9]+ Testing: / { test = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", test); last = "" }
                /^<end of output>$/ { if (("\"" test "\"") in not_run) print last; output = 0 }
                output && NF { last = $0 }
                /^Output:$/ { output = 1; getline }
                output && /: Skipped$/ {
                    reason = ""
                    while ((getline) > 0 && $0 !~ /^\[  SKIPPED \]/ && $0 != "<end of output>")
                        if (NF) reason = reason (reason == "" ? "" : " ") $0
                    print reason == "" ? "(no reason given)" : reason
                    if ($0 == "<end of output>") output = 0
                }
            ' - "$folder/Testing/Temporary/LastTest.log"
    done < <(sed -n 's/^Test project //p' "$log" | sort -u) | sed 's/^SKIP: //' | sort | uniq -c | sort -rn
}
