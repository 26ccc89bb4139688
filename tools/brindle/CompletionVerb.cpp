/*
 * Prints the completion script for bash or zsh that the completion verb writes. The script begins
 * with data tables generated from the verb list and each verb's option rows: the verbs, each
 * verb's options and first words, and what each option value and each verb's arguments complete
 * to. Then comes a fixed shell function that reads those tables and, for parameter and program
 * names, runs brindle itself (params --names, bank list) with the --plugin and --fxb the line
 * names. A new option row therefore reaches completion through the tables, with the completion
 * kind taken from its Files, Words or NAME= placeholder.
 */
#include "tools/brindle/CompletionVerb.h"

#include "tools/brindle/PresetSteps.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

namespace brindle::cli {

namespace {

// The audio files render reads and writes and edit plays.
constexpr const char* kAudioFiles = "wav aif aiff flac ogg";

// What the arguments of each verb complete to. A verb with first words takes one of them first
// (bank list, bank export), then what Kind says.
enum class TKind { Nothing, Files, Words, Parameters, Programs };
// One row per verb whose positional arguments complete to something. Verbs with no row get first
// words "" and no argument case in _brindle_value. FirstWords is printed into _brindle_options as
// the verb's "first" list, which the script offers until one of them appears on the line.
const struct {
    const char* Verb;
    const char* FirstWords;
    TKind Kind;
    const char* List; // extensions for Files, values for Words
} kArguments[] = {
    {"info", "", TKind::Files, "so clap"},
    {"params", "", TKind::Parameters, ""},
    {"render", "", TKind::Files, kAudioFiles},
    {"bank", "list export", TKind::Files, "fxb"},
    {"snapshot", "", TKind::Files, "png"},
    {"edit", "", TKind::Files, kAudioFiles},
    {"completion", "", TKind::Words, "bash zsh"},
};

// rfind with position 0 only matches at the start, so this is a prefix test: a placeholder such as
// "NAME=VALUE" gives true, and a flag (no Value) gives false.
bool TakesParameter(const TOption& option) {
    const std::string_view value = option.Value ? option.Value : "";
    return value.rfind("NAME=", 0) == 0;
}

// One case of _brindle_value: kind and list for the value of Option (or, with Option null, the
// verb's arguments).
void PrintValueCase(const char* verb, const TOption* option, TKind kind, const char* list) {
    // The names are indexed by the TKind value, so their order must follow the enum:
    // Nothing→value, Files→files, Words→words, Parameters→params, Programs→programs.
    static const char* const kKinds[] = {"value", "files", "words", "params", "programs"};
    // With a null option the pattern is the verb plus a trailing space, e.g. "bank ") kind=files
    // list="fxb". This matches the script's "$1 $2" when $2 is empty, which is how the verb's own
    // arguments are looked up.
    std::printf("    \"%s %s\") kind=%s list=\"%s\" ;;\n", verb, option ? option->Name : "",
                kKinds[int(kind)], list);
}

// The tables both shells read: the verbs, each verb's options and first words, and what the
// value of each option and each verb's arguments complete to.
void PrintTables() {
    // Space-separated verb names, which become _brindle_verbs and are offered as the first word
    // after the command.
    std::string verbs;
    for (const TVerb* verb : Verbs())
        verbs += std::string(verbs.empty() ? "" : " ") + verb->Name;
    std::printf("_brindle_verbs=\"%s\"\n\n"
                "# Sets opts (the options of verb $1) and first (the words its first argument\n"
                "# can be, where it takes a command word).\n"
                "_brindle_options() {\n"
                "    opts= first=\n"
                "    case $1 in\n",
                verbs.c_str());
    for (const TVerb* verb : Verbs()) {
        std::string opts;
        for (const TOption* option : verb->Options)
            opts += std::string(opts.empty() ? "" : " ") + option->Name;
        // If several rows named the same verb, the last one would set the first words.
        const char* first = "";
        for (const auto& row : kArguments)
            if (std::string_view(row.Verb) == verb->Name)
                first = row.FirstWords;
        std::printf("    %s) opts=\"%s\" first=\"%s\" ;;\n", verb->Name, opts.c_str(), first);
    }
    std::printf("    esac\n}\n\n"
                "# Sets kind and list for the value of option $2 of verb $1, or for the verb's\n"
                "# arguments when $2 is empty: files (list: their extensions), words (list: the\n"
                "# values), params (parameter names, choice names after NAME=), programs, or\n"
                "# value (a value nothing completes). kind is empty for a flag.\n"
                "_brindle_value() {\n"
                "    kind= list=\n"
                "    case \"$1 $2\" in\n");
    for (const TVerb* verb : Verbs()) {
        for (const TOption* option : verb->Options) {
            // Flags get no case, so _brindle_value leaves kind empty for them and the script goes
            // on to offer options and arguments.
            if (!option->Value)
                continue;
            // The order of tests is the precedence: explicit file extensions, then explicit words,
            // then the program option, then a NAME= placeholder, and otherwise a value the script
            // does not complete.
            if (option->Files)
                PrintValueCase(verb->Name, option, TKind::Files, option->Files);
            else if (option->Words)
                PrintValueCase(verb->Name, option, TKind::Words, option->Words);
            else if (option == &kProgramOption)
                PrintValueCase(verb->Name, option, TKind::Programs, "");
            else if (TakesParameter(*option))
                PrintValueCase(verb->Name, option, TKind::Parameters, "");
            else
                PrintValueCase(verb->Name, option, TKind::Nothing, "");
        }
        // The verb's argument case comes after its option cases, so its blank-option pattern is
        // listed alongside them in the same case statement.
        for (const auto& row : kArguments)
            if (std::string_view(row.Verb) == verb->Name)
                PrintValueCase(verb->Name, nullptr, row.Kind, row.List);
    }
    // Closes the _brindle_value case and function, after which the shell-specific function
    // follows.
    std::printf("    esac\n}\n");
}

// The bash function: reads the tables, asks `brindle params --names [NAME]` for parameter and
// choice names and `brindle bank list` for program names (of the plug-in and bank the line
// names).
constexpr const char* kBashFunction = R"bash(
# The words of the line that choose the plug-in and the bank, for the lists asked of it.
_brindle_source() {
    local i
    source=()
    for ((i = 2; i < COMP_CWORD - 1; i++)); do
        [[ ${COMP_WORDS[i]} == --plugin ]] && source+=(--plugin "${COMP_WORDS[i+1]}")
        [[ ${COMP_WORDS[i]} == --fxb ]] && fxb=${COMP_WORDS[i+1]}
    done
}
# Adds the lines of a command's output that start with $1 to COMPREPLY, each prefixed with $2.
_brindle_add() {
    local prefix=$1 before=$2 line
    shift 2
    while IFS= read -r line; do
        [[ $line == "$prefix"* ]] && COMPREPLY+=("$before$line")
    done < <("$@" 2>/dev/null)
}
_brindle_files() {
    local ext
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(
        for ext in $1; do compgen -f -X "!*.$ext" -- "$cur"; done
        compgen -d -- "$cur"
    )
}
_brindle() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    local verb=${COMP_WORDS[1]} command=${COMP_WORDS[0]} option name= word fxb=
    local opts first kind list source
    COMPREPLY=()
    if ((COMP_CWORD == 1)); then
        mapfile -t COMPREPLY < <(compgen -W "$_brindle_verbs help version --help --version -V" \
            -- "$cur")
        return
    fi
    option=$prev
    # NAME=VALUE that readline split at '=': the word after '=' is a value of NAME.
    if [[ $cur == = ]]; then
        name=$prev option=${COMP_WORDS[COMP_CWORD-2]} cur=
    elif [[ $prev == = ]]; then
        name=${COMP_WORDS[COMP_CWORD-2]} option=${COMP_WORDS[COMP_CWORD-3]}
    fi
    _brindle_options "$verb"
    _brindle_value "$verb" "$option"
    _brindle_source
    case $kind in
    params)
        word=${cur#[\"\']}
        word=${word//\\/}
        if [[ -n $name ]]; then
            _brindle_add "$cur" "" "$command" params --names "${source[@]}" -- "${name//\\/}"
        elif [[ $word == *=* ]]; then
            compopt -o filenames 2>/dev/null
            _brindle_add "${word#*=}" "${word%%=*}=" \
                "$command" params --names "${source[@]}" -- "${word%%=*}"
        else
            compopt -o filenames -o nospace 2>/dev/null
            _brindle_add "$word" "" "$command" params --names "${source[@]}"
        fi
        return ;;
    programs)
        word=${cur#[\"\']}
        word=${word//\\/}
        compopt -o filenames 2>/dev/null
        _brindle_add "$word" "" _brindle_programs
        return ;;
    files) _brindle_files "$list"; return ;;
    words) mapfile -t COMPREPLY < <(compgen -W "$list" -- "$cur"); return ;;
    value) return ;;
    esac
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$opts --help" -- "$cur")
        return
    fi
    if [[ $verb == help ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$_brindle_verbs version" -- "$cur")
        return
    fi
    if [[ -n $first ]] && ! _brindle_has_first_word; then
        mapfile -t COMPREPLY < <(compgen -W "$first" -- "$cur")
        return
    fi
    _brindle_value "$verb" ""
    case $kind in
    files) _brindle_files "$list" ;;
    words) mapfile -t COMPREPLY < <(compgen -W "$list" -- "$cur") ;;
    params)
        compopt -o filenames 2>/dev/null
        _brindle_add "${cur//\\/}" "" "$command" params --names "${source[@]}" ;;
    esac
}
# The program names of the bank the line names, else of the factory bank.
_brindle_programs() {
    local line
    "$command" bank list "${source[@]}" ${fxb:+"$fxb"} | while IFS= read -r line; do
        printf '%s\n' "${line:5}"
    done
}
# Whether a word before the cursor is already one of $first.
_brindle_has_first_word() {
    local i
    for ((i = 2; i < COMP_CWORD; i++)); do
        [[ " $first " == *" ${COMP_WORDS[i]} "* ]] && return 0
    done
    return 1
}
complete -F _brindle brindle build/brindle ./build/brindle
)bash";

// The zsh function: the same tables, read with zsh's own completion functions (compadd,
// compset, _files).
constexpr const char* kZshFunction = R"zsh(
_brindle() {
    local cur=${words[CURRENT]} prev=${words[CURRENT-1]} verb=${words[2]}
    local command=${words[1]} opts first kind list name at fxb=
    local -a source names
    if (( CURRENT == 2 )); then
        compadd -- ${=_brindle_verbs} help version --help --version -V
        return
    fi
    at=${words[(I)--plugin]}
    (( at > 2 && at < CURRENT - 1 )) && source=(--plugin ${(Q)words[at+1]})
    at=${words[(I)--fxb]}
    (( at > 2 && at < CURRENT - 1 )) && fxb=${(Q)words[at+1]}
    _brindle_options $verb
    _brindle_value $verb $prev
    case $kind in
    params)
        if [[ $cur == *=* ]]; then
            name=${${cur%%=*}#[\"\']}
            name=${name//\\/}
            compset -P '*='
            names=(${(f)"$($command params --names $source -- $name 2>/dev/null)"})
            compadd -- $names
        else
            names=(${(f)"$($command params --names $source 2>/dev/null)"})
            compadd -S = -- $names
        fi
        return ;;
    programs)
        names=(${(f)"$($command bank list $source ${fxb:+$fxb} 2>/dev/null)"})
        compadd -- ${names#?????}
        return ;;
    files) _files -g "*.(${(j:|:)${=list}})"; return ;;
    words) compadd -- ${=list}; return ;;
    value) return ;;
    esac
    if [[ $cur == -* ]]; then
        compadd -- ${=opts} --help
        return
    fi
    if [[ $verb == help ]]; then
        compadd -- ${=_brindle_verbs} version
        return
    fi
    if [[ -n $first ]]; then
        local -a given=(${words[3,CURRENT-1]}) firsts=(${=first})
        if [[ -z ${given:*firsts} ]]; then
            compadd -- $firsts
            return
        fi
    fi
    _brindle_value $verb ""
    case $kind in
    files) _files -g "*.(${(j:|:)${=list}})" ;;
    words) compadd -- ${=list} ;;
    params) compadd -- ${(f)"$($command params --names $source 2>/dev/null)"} ;;
    esac
}
(( $+functions[compdef] )) && compdef _brindle brindle build/brindle ./build/brindle
)zsh";

// The verb declares exactly one argument, so Arguments[0] is the shell name; any name other than
// bash or zsh throws before anything is printed.
int RunCompletion(const TCommandLine& Line) {
    const std::string& shell = Line.Arguments[0];
    if (shell != "bash" && shell != "zsh")
        throw std::runtime_error("no completion for shell '" + shell + "' (known: bash, zsh)");
    std::printf("# %s completion for brindle; generated by `brindle completion %s`.\n",
                shell.c_str(), shell.c_str());
    PrintTables();
    // Both shells share the tables printed above, and only the function that reads them differs.
    // The bash one registers with complete -F, and the zsh one registers with compdef only when
    // compdef exists, i.e. after compinit.
    std::printf("%s", shell == "bash" ? kBashFunction : kZshFunction);
    return kExitSuccess;
}

} // namespace

// The empty braces are the verb's option list, so completion takes no options and only the shell
// name as its one argument.
const TVerb kCompletionVerb = {
    "completion",
    "completion bash|zsh",
    "print a shell completion script for brindle",
    "Prints a bash or zsh completion script: verbs, their options, parameter names after --set "
    "and choice names after NAME=, program names after --program (of the bank --fxb names, "
    "else the factory bank), page and view names, and files of the kinds each option and verb "
    "takes (.fxb, .fxp, .mid, .wav, ...). Names are asked of the plug-in the line names (or "
    "the one every verb finds). Load it with `source <(brindle completion bash)`, or install it "
    "as /usr/share/bash-completion/completions/brindle (scripts/setup does); in zsh, after "
    "compinit, `source <(brindle completion zsh)`.",
    {},
    1,
    1,
    RunCompletion,
};

} // namespace brindle::cli
