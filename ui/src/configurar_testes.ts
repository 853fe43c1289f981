// The interface's tests run beside the rest of the build's tests: waiting for
// the page may take longer than on an idle machine.
import { configure } from "@testing-library/react";

configure({ asyncUtilTimeout: 10000 });
