// Validates one glTF file: prints the number of errors on standard output and each error on
// standard error. Exits 0 once the file was read and validated, whatever it holds.
'use strict';
const fs = require('fs');
const path = require('path');
const validator = require('gltf-validator');

const file = process.argv[2];
if (!file) {
    console.error('usage: validate.js FILE');
    process.exit(2);
}
const bytes = new Uint8Array(fs.readFileSync(file));
validator
    .validateBytes(bytes, { uri: path.basename(file), maxIssues: 0 })
    .then((report) => {
        for (const issue of report.issues.messages) {
            if (issue.severity === 0)
                console.error(`${issue.code} ${issue.pointer || ''}: ${issue.message}`);
        }
        console.log(report.issues.numErrors);
    })
    .catch((error) => {
        console.error(String(error));
        process.exit(1);
    });
