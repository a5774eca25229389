# bash completion for tramorine-batch: options, targets (--to) and settings (--set),
# taken from the program itself so that they follow the installed version.

_tramorine_batch() {
    local cur prev words cword split
    # -s: "--to=PN" completes as "--to PN" does.
    _init_completion -s 2>/dev/null || {
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD-1]}
    }
    local program=${COMP_WORDS[0]}
    local options="--recursive -r --files-from --null --keep-folders --to --list-targets --out -o --single
        --extract-all --metafile-size --on-exists --yes --no --set --list-settings --json --jobs --dry-run -n
        --report --quiet -q --verbose -v --progress --version --help -h --
        --resize --resize-filter --crop --crop-at --rotate --flip --flip-axis --trim --trim-fuzz --pad --pad-at
        --srgb --grey --strip-metadata --watermark --watermark-at --watermark-margin --watermark-opacity
        --watermark-scale --loudness --true-peak --resample --channels --trim-silence"

    case $prev in
        --to)
            local IFS=$'\n'
            COMPREPLY=($(compgen -W "$("$program" --list-targets 2>/dev/null |
                awk '/^[ *]/ { sub(/^\*/, ""); print $2 }' | sort -u)" -- "$cur"))
            return ;;
        --set)
            local IFS=$'\n'
            COMPREPLY=($(compgen -W "$("$program" --list-settings 2>/dev/null |
                awk '/^[^ ]/ { print $1 "="; if ($2 ~ /^\(/) { g = $1; sub("/.*", "", g);
                    a = $2; gsub("[()]", "", a); print g "/" a "=" } }')" -- "$cur"))
            compopt -o nospace 2>/dev/null
            return ;;
        --list-settings)
            COMPREPLY=($(compgen -W "$("$program" --list-settings 2>/dev/null |
                awk -F/ '/^[^ ]/ { print $1 }' | sort -u)" -- "$cur"))
            return ;;
        --on-exists)
            COMPREPLY=($(compgen -W "overwrite skip rename: cancel ask" -- "$cur"))
            [[ $COMPREPLY == rename: ]] && compopt -o nospace 2>/dev/null
            return ;;
        --out|-o)
            COMPREPLY=($(compgen -d -- "$cur"))
            return ;;
        --files-from|--report)
            COMPREPLY=($(compgen -f -- "$cur"))
            return ;;
        --single|--metafile-size|--jobs|--loudness|--true-peak|--resample|--channels)
            return ;;
        --rotate)
            COMPREPLY=($(compgen -W "90 180 270" -- "$cur"))
            return ;;
        --strip-metadata)
            COMPREPLY=($(compgen -W "all location keep-copyright" -- "$cur"))
            return ;;
        --crop-at|--pad-at|--watermark-at)
            COMPREPLY=($(compgen -W "nw n ne w centre e sw s se" -- "$cur"))
            return ;;
        --watermark)
            COMPREPLY=($(compgen -f -- "$cur"))
            return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    COMPREPLY=($(compgen -f -- "$cur"))
}
complete -o filenames -F _tramorine_batch tramorine-batch
