// The page's browser tests (page_suite.mjs) in webkit.
import { definePageTests } from './page_suite.mjs';

definePageTests('webkit');
