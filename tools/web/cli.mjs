// The GNU command-line conventions for the project's Node scripts, as
// tools/cli.py gives them to its Python ones: --help prints the script's
// opening comment, --version the project's version (file VERSION), both
// with exit code 0; an unknown option or a wrong count of operands is one
// line and a hint on standard error, exit code 2. "--" ends the options.
//
//     const operands = cliArgs(import.meta.url, MIN, MAX);
import {readFileSync, existsSync} from "node:fs";
import path from "node:path";
import {fileURLToPath} from "node:url";

function misuse(name, message) {
    process.stderr.write(`${name}: ${message}\nTry '${name} --help' for more information.\n`);
    process.exit(2);
}

// The opening comment, its first indented line (the synopsis) as the usage line.
function usage(file) {
    const lines = [];
    for (const line of readFileSync(file, "utf8").split("\n")) {
        if (!line.startsWith("//")) break;
        lines.push(line.replace(/^\/\/ ?/, ""));
    }
    const synopsis = lines.findIndex((l) => /^ {2}/.test(l));
    const text = lines.filter((_, i) => i !== synopsis).join("\n").replace(/\n{3,}/g, "\n\n").trim();
    return (synopsis >= 0 ? "usage: " + lines[synopsis].trim() + "\n\n" : "") + text + "\n";
}

function version(file) {
    let dir = path.dirname(file);
    while (!existsSync(path.join(dir, "VERSION")) && dir !== path.dirname(dir)) dir = path.dirname(dir);
    return readFileSync(path.join(dir, "VERSION"), "utf8").trim();
}

// The operands of the script at URL, MIN to MAX of them.
export function cliArgs(url, min, max) {
    const file = fileURLToPath(url), name = path.basename(file);
    const operands = [];
    let options = true;
    for (const arg of process.argv.slice(2)) {
        if (options && arg === "--") options = false;
        else if (options && arg === "--help") {
            process.stdout.write(usage(file));
            process.exit(0);
        } else if (options && arg === "--version") {
            process.stdout.write(`${name} (Vantrell installer) ${version(file)}\n`);
            process.exit(0);
        } else if (options && arg.startsWith("--")) misuse(name, `unrecognized option '${arg}'`);
        else if (options && arg.length > 1 && arg.startsWith("-")) misuse(name, `invalid option -- '${arg[1]}'`);
        else operands.push(arg);
    }
    if (operands.length < min) misuse(name, "missing operand");
    if (operands.length > max) misuse(name, `extra operand '${operands[max]}'`);
    return operands;
}
