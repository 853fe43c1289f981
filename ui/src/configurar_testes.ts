// The interface's tests run beside the rest of the build's tests: waiting for
// the page may take longer than on an idle machine. The screens' tests wait
// with this library's `waitFor`, which keeps this limit (`vi.waitFor` gives up
// after a second).
import { configure } from "@testing-library/react";

configure({ asyncUtilTimeout: 10000 });
